#pragma once
// The shell of the game: the outermost clip, made once when the app starts. It runs the start-up
// script and the preloader, switches screens by class name into its two layers behind the fading
// black mask, keeps the state the screens share (petId, levelId), and coordinates the music with
// the services that take the user out of the app.
//
// Timeline: frame 1 is the start-up view with the preloader bar `bar_content`; frame 2 is the game
// view with `gameLayer`, `remindLayer`, `musicBt` and `pauseBt`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "game/leave/LeaveUi.h"

namespace nimbleton {

class AdMobController;
class RateBoxExample;
class BlackMask;

class main : public engine::LibraryClip, public LeaveUiShell {
public:
    // Making the shell starts a run: the class-wide state of the shell, its screens and the
    // services it makes starts from its initial values (tests run many apps in one process).
    main();
    ~main() override;

    static engine::RunValue<main*> instanse;
    // The pet the games show (1 to 3) and the current level (1 to 3 treatment games, 4 decoration).
    static engine::RunValue<int> petId;
    static engine::RunValue<int> levelId;

    std::shared_ptr<AdMobController> adMob;
    std::shared_ptr<RateBoxExample> rateBox;
    std::shared_ptr<LeaveUi> leaveui;
    bool VelMoraOutClick = false;
    // While true, going to the background opens no resume panel: the preloader runs, or a screen
    // waits for an interstitial.
    bool preloaderActive = true;
    int delaycount = 4;
    double totalFrameToLoad = 0;
    double frameLoaded = 0;
    double percentage = 0;
    int interstitialSkip = 0;
    engine::TimerPtr timerPreloader;
    // The embedded fonts; the games' countdown texts use the first ("FontHouse").
    std::vector<std::string> fontArr;
    std::shared_ptr<BlackMask> blackMask;

    void construct() override;

    // Switches to a screen: the mask, then the screen made by name, its init(), and the screen on
    // top of gameLayer.
    void addGameContent(const std::string& className);
    // Opens an overlay on top of remindLayer (no mask).
    void addRemindContent(const std::string& className);
    void maskAct();
    // Music on or off as far as the music button allows: its "off" always wins, and on the
    // start-up frame the music stays off.
    void activateSound(bool activate) override;
    // Opens the more-games list; an event passed in reaches no further handler.
    void btnLinkHandler(engine::Event* e = nullptr);
    void startCover();
    // A whole number from low to high, both included.
    static double randomNumber(double low = 0, double high = 1);
    // Uniform in [0, 1) from the game's one random source; seedRandom makes it repeatable (tests).
    static double random01();
    static void seedRandom(unsigned seed);

    void velMoreAppsClicked(engine::Event& e);
    void velBannerClicked(engine::Event& e);
    void velMoreAppsDismissed(engine::Event& e);
    void velmoraOnActivate(engine::Event& e);

    // Named children (nullptr when the current frame has none).
    engine::ContainerPtr gameLayer() const;
    engine::ContainerPtr remindLayer() const;
    engine::MovieClipPtr musicBt() const;
    engine::MovieClipPtr pauseBt() const;
    engine::MovieClipPtr bar_content() const;

    bool shellPreloaderActive() const override { return preloaderActive; }
    AdMobController* shellAdMob() const override { return adMob.get(); }

    // The preloader step still runs every frame (the bar is not full yet).
    bool preloaderRunning() const;

private:
    void startUp();
    void preloaderStep();
    void coverCheck();
    void promotionLinkFollowed(engine::Event& e);
    std::shared_ptr<engine::DisplayObjectContainer> screenRoot();
    void addContent(const std::string& className, const engine::ContainerPtr& layer);

    engine::Subscriptions promoSubs_;
    // The preloader's per-frame step, its 4-second timer, the cover check's interval, and the
    // return from a promotion link.
    engine::Subscription preloaderStep_, preloaderTimer_, coverCheck_, activate_;
};

}  // namespace nimbleton
