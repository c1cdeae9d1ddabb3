#pragma once
// Helpers for the shell's end-to-end tests: the game on the headless player, a stand-in for level 1
// (so the flow does not depend on the real treatment game), and a simulated ads SDK whose
// interstitials the test answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "engine/time/Clock.h"
#include "game/ads/AdMobController.h"
#include "game/ads/SimulatedAdsSdk.h"
#include "game/ads/UnsupportedAdsSdk.h"
#include "game/code/ScreenRegistry.h"
#include "game/code/main.h"
#include "game/rating/RatingSdk.h"
#include "tests/e2e/GameHarness.h"

namespace e2e {

// A treatment game reduced to what the shell sees: it counts pause and continue.
class StandInGame : public nimbleton::ScreenClip {
public:
    static int pauses, continues, made;
    void init() override { ++made; }
    void pauseGame() override { ++pauses; }
    void continueGame() override { ++continues; }
};
inline int StandInGame::pauses = 0;
inline int StandInGame::continues = 0;
inline int StandInGame::made = 0;

// Puts the stand-in under "Game1" in the current run.
inline void standInForLevel1() {
    StandInGame::pauses = StandInGame::continues = StandInGame::made = 0;
    // The rooms register when the game's assets load; the stand-in goes in after.
    nimbleton::loadGameAssets();
    nimbleton::ScreenRegistry::add("Game1", [] { return std::make_shared<StandInGame>(); });
}

// The simulated ads network for the device's next starts: loads answer after a second of clock time
// and a shown interstitial stays until the test answers it.
class SimulatedAds {
public:
    explicit SimulatedAds(std::shared_ptr<nimbleton::AdsSdk>& device)
        : sdk(std::make_shared<nimbleton::SimulatedAdsSdk>()) {
        device = sdk;
    }
    // Interstitials shown so far.
    int shown() const { return sdk->shows; }
    // Ends the wait of the screen that asked: the shown ad closed by the user, or (no ad on view) a
    // load error while the loading clip is up.
    void answer(bool closed) {
        if (closed) {
            ASSERT_TRUE(sdk->closeAd());
            return;
        }
        ASSERT_TRUE(sdk->failInterstitialLoad(2));
    }
    std::shared_ptr<nimbleton::SimulatedAdsSdk> sdk;
};

class ShellE2E : public ::testing::Test {
protected:
    // A start of the app on the device of this test.
    HarnessOptions options() const {
        HarnessOptions o;
        o.ads = adsSdk;
        o.rating = ratingSdk;
        return o;
    }
    void start(HarnessOptions o) { h = std::make_unique<GameHarness>(std::move(o)); }
    void startGame() { start(options()); }
    void startWithStandInLevel1() {
        HarnessOptions o = options();
        o.prepare = standInForLevel1;
        start(std::move(o));
    }
    void TearDown() override { h.reset(); }

    nimbleton::main& shell() { return *nimbleton::main::instanse; }
    engine::ContainerPtr layer() { return shell().gameLayer(); }
    // The screen of that class on the game layer, if any.
    engine::DisplayObjectPtr screen(const std::string& name) {
        auto l = layer();
        return l ? l->getChildByName(name) : nullptr;
    }
    // Runs until the screen is on the game layer; false after the budget.
    bool waitFor(const std::string& name, int maxFrames = 600) {
        return h->runUntil([&] { return nimbleton::main::instanse && layer() && screen(name); }, maxFrames);
    }
    void frames(int n) { h->player().frames(n); }
    // Waits out the mask of the last switch, then taps the object at the path.
    void tapAfterMask(const std::string& path) {
        frames(31);
        ASSERT_TRUE(h->player().tap(path)) << path;
    }
    double now() const { return engine::run().clock().nowMs(); }
    std::string barText() {
        auto bar = shell().bar_content();
        if (!bar) return "";
        auto txt = std::dynamic_pointer_cast<engine::TextField>(bar->getChildByName("Loader_txt"));
        return txt ? txt->text() : "";
    }

    // The device's SDKs, installed in each start: the desktop's unless the test puts simulated ones.
    std::shared_ptr<nimbleton::AdsSdk> adsSdk = std::make_shared<nimbleton::UnsupportedAdsSdk>();
    std::shared_ptr<nimbleton::RatingSdk> ratingSdk = std::make_shared<nimbleton::UnsupportedRatingSdk>();
    std::unique_ptr<GameHarness> h;
};

}  // namespace e2e
