// The services the shell makes, in the form this build has them: the boot gate settles at its
// first frame, the ad controller is inert and safe without an ads SDK, the leave overlay follows
// the background, the promotion facade starts once, and the rating prompt never shows.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "ShellTestApp.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "game/ads/AdMobController.h"
#include "game/ads/UnsupportedAdsSdk.h"
#include "game/boot/BootUp.h"
#include "game/leave/LeaveUi.h"
#include "game/promotion/VelMora.h"
#include "game/rating/RateBoxExample.h"
#include "game/rating/RatingSdk.h"

namespace nimbleton::testing {
namespace {

class ShellServicesTest : public ShellTestApp {
protected:
    void SetUp() override {
        ShellTestApp::SetUp();
        // The desktop's SDKs, whatever the build's default.
        AdsSdk::install(std::make_shared<UnsupportedAdsSdk>());
        RatingSdk::install(std::make_shared<UnsupportedRatingSdk>());
    }
    void TearDown() override {
        AdsSdk::install(nullptr);
        RatingSdk::install(nullptr);
        ShellTestApp::TearDown();
    }
};

TEST_F(ShellServicesTest, BootGateWithAStoredDecisionSettlesAtTheStartWithTheBarOnItsProgressLook) {
    // A decision stored by an earlier run, in the fresh folders of this test.
    {
        engine::SharedRecord rec("velEU");
        rec.data["level"] = nlohmann::json::array({{{"name", "int_agree"}, {"type", "int"}, {"value", 1}}});
        // The script that run received: the reference server's first-run script.
        std::ifstream script(std::string(NIMBLETON_SOURCE_DIR) +
                             "/tools/refserver/data/scripts/air.com.orbello.nimbleton.txt");
        std::stringstream text;
        text << script.rdbuf();
        rec.data["defaultSettingsData"] = text.str();
        rec.flush();
    }
    try {
        BootUp::instance();
        FAIL() << "no error before init";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Call init method first");
    }
    auto root = std::make_shared<engine::Sprite>();
    auto bar = make<engine::MovieClip>("ShellBar");
    bar->name = "bar_content";
    bar->gotoAndStop(2);
    bar->visible = false;
    root->addChild(bar);
    app->stage().addChild(root);
    auto gate = BootUp::init();
    EXPECT_EQ(BootUp::init(), gate);
    root->addChild(gate);
    EXPECT_FALSE(gate->isInit());
    EXPECT_TRUE(gate->isIBA());  // before the first settling
    bool initDuringEvent = true;
    int events = 0;
    gate->addEventListener(BootUp::CONSENT_ACQUIRE, {this, "t"}, [&](engine::Event&) {
        ++events;
        initDuringEvent = gate->isInit();
    });
    frames(3);  // the identifier at once (no service on desktop), the controller at the next frame
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(initDuringEvent);  // listeners of the first event still see false
    EXPECT_TRUE(gate->isInit());
    EXPECT_FALSE(gate->isIBA());  // int_iba is null in the stored values
    EXPECT_TRUE(bar->visible);
    EXPECT_EQ(bar->currentFrame(), 1);
    EXPECT_FALSE(gate->advertiserId());
    EXPECT_EQ(gate->getContentRating(), "");
    root->removeChildren();
}

TEST_F(ShellServicesTest, WithoutAnAdsSdkTheControllerIsInertAndEveryCallIsSafe) {
    engine::LogCapture logs;
    auto ad = std::make_shared<AdMobController>(app->stagePtr(), "", "ca-app-pub-1/2", "", "", 1280, 768,
                                                false, false);
    EXPECT_TRUE(logs.contains("[AdMob] AdMob is not supported on this platform."));
    EXPECT_TRUE(AdMobController::isInit());
    EXPECT_FALSE(ad->isSupported());
    EXPECT_EQ(ad->interstitialUnitId(), "ca-app-pub-1/2");
    ad->setVisibility(false);
    EXPECT_FALSE(ad->bannerVisible());
    ad->setVisibility(true);
    ad->destroyAd();
    int failed = 0;
    ad->addEventListener(AdMobController::FAILED_LOAD, {this, "f"}, [&](engine::Event&) { ++failed; });
    ad->showInterstitialAd(true);
    EXPECT_EQ(failed, 1);  // callers test isSupported first; a caller that does not still gets an answer
}

TEST_F(ShellServicesTest, LeaveOverlayHasItsPanelSizeAndFollowsTheBackground) {
    auto shell = std::make_shared<engine::Sprite>();
    LeaveUi ui(app->stagePtr(), shell);
    EXPECT_EQ(ui.panelWidth(), 1216);
    EXPECT_EQ(ui.panelHeight(), 729);
    EXPECT_EQ(LeaveUi(app->stagePtr(), shell, 400, 0).panelHeight(), 240);
    EXPECT_EQ(LeaveUi(app->stagePtr(), shell, 0, 240).panelWidth(), 400);
    EXPECT_FALSE(ui.backgroundMode);
    app->goBackground();
    EXPECT_TRUE(ui.backgroundMode);
    EXPECT_TRUE(ui.resumeOn);  // a shell without a preloader flag holds nothing back
    app->goForeground();
    EXPECT_FALSE(ui.backgroundMode);
}

TEST_F(ShellServicesTest, PromotionFacadeStoresTheKeyAndStartsOnceOnlyAfterInit) {
    engine::LogCapture logs;
    VelMora::initByEvent();
    EXPECT_FALSE(VelMora::inited);
    VelMora::init("0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(VelMora::inited);  // init alone starts nothing
    EXPECT_EQ(VelMora::_initData.get().key, "0123456789abcdef0123456789abcdef");
    VelMora::initByEvent();
    EXPECT_TRUE(VelMora::inited);
    EXPECT_EQ(VelMora::params.get().value("key", ""), "0123456789abcdef0123456789abcdef");
    VelMora::init("ffffffffffffffffffffffffffffffff");
    VelMora::initByEvent();
    EXPECT_EQ(VelMora::params.get().value("key", ""), "0123456789abcdef0123456789abcdef");
}

TEST_F(ShellServicesTest, RatingPromptWithoutASdkNeverShows) {
    engine::LogCapture logs;
    RateBoxExample rate;
    EXPECT_TRUE(logs.contains("[RateBox] RateBox is not supported on this platform (not android or ios!)"));
    EXPECT_EQ(RateBoxExample::ins, nullptr);
    EXPECT_FALSE(rate.areRatingConditionsMet());
    EXPECT_FALSE(rate.didRateCurrentVersion());
    rate.incrementEventCounter();
    rate.showRatingDialog();
    EXPECT_EQ(rate.Title, "RATE US");
}

}  // namespace
}  // namespace nimbleton::testing
