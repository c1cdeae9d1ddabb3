// The ad controller on the simulated network in virtual time: the request rules, the unit ids, the
// interstitial limit, the 7-second rule, the loading clip and its fades, timed waits, rewarded
// videos and the banner with its strips.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/display/Sprite.h"
#include "game/ads/AdMobController.h"
#include "game/ads/SimulatedAdsSdk.h"
#include "game/boot/BootUp.h"
#include "game/privacy/PrivacyPolicy.h"
#include "tests/game/code/ShellTestApp.h"

namespace nimbleton::testing {
namespace {

// make() listens to exactly these names, so an event missing from the list would never show up in
// a test's expected sequence.
const char* const kAllEvents[] = {
    "DESTROY_BANNER",   "FAILED_LOAD",     "SCREEN_DISMISSED", "LEAVE_APPLICATION", "TIMER_ENDED",
    "SCREEN_PRESENTED", "REWARDED_OPENED", "REWARDED_STARTED", "REWARDED_REWARDED", "REWARDED_CLOSED"};

// Puts a controller on the simulated network and a test device inside the shell's app. Events are
// recorded in the order they are sent, and the tests compare whole sequences, so an extra, missing
// or reordered event fails them.
class AdMobControllerTest : public ShellTestApp {
protected:
    void SetUp() override {
        ShellTestApp::SetUp();
        device = std::make_shared<engine::TestDeviceInfo>();
        device->maker = "Android Linux";
        engine::run().installDevice(device);
        sim = std::make_shared<SimulatedAdsSdk>();
        // Device and network are installed before a test calls make(), because the controller may
        // start the network and request its first ad while it is being built.
        AdsSdk::install(sim);
    }
    void TearDown() override {
        // The controller goes first, while the network, the device and the app's stage it works
        // with are still in place.
        ad.reset();
        AdsSdk::install(nullptr);
        engine::run().installDevice(nullptr);
        ShellTestApp::TearDown();
    }
    // A controller as the shell makes it (interstitials only), or with all three kinds.
    void make(bool allKinds = false) {
        if (allKinds)
            ad = std::make_shared<AdMobController>(app->stagePtr(), "ban/1", "int/1", "", "", 1280, 768,
                                                   false, false, true, "", "rew/1");
        else
            ad = std::make_shared<AdMobController>(app->stagePtr(), "", "int/1", "", "", 1280, 768, false,
                                                   false);
        // Listening starts after construction, so events sent from the constructor itself are not
        // recorded.
        for (const char* e : kAllEvents)
            subs += ad->listen(e, [this, e](engine::Event&) { events.push_back(e); });
    }
    // Runs whole frames and stops on the first one at or after the given time, so it can end up to
    // 33.3 ms late. Checks close to a limit leave room for that.
    void untilMs(double ms) {
        while (engine::run().clock().nowMs() < ms) frames(1);
    }
    void afterMs(double ms) { untilMs(engine::run().clock().nowMs() + ms); }
    // Hands over the recorded events and leaves the list empty, so each check sees only what came
    // since the one before. Called without using the result, it throws away events that don't
    // matter to the next step.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    engine::DisplayObjectPtr onStage(const std::string& name) { return app->stage().getChildByName(name); }

    std::shared_ptr<engine::TestDeviceInfo> device;
    std::shared_ptr<SimulatedAdsSdk> sim;
    std::shared_ptr<AdMobController> ad;
    engine::Subscriptions subs;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(AdMobControllerTest, RequestsFollowTheGateOfThatMomentAndKeepTheLastRating) {
    make();
    auto gate = BootUp::init();  // not settled: the values are read as they stand
    auto& pp = PrivacyPolicy::INS();
    auto root = std::make_shared<engine::Sprite>();
    pp.init(root, 1280, 768);  // the value store exists from here
    struct Case {
        int coppa, coppaEU;
        const char* rating;
        bool underAge, child;
        const char* sentRating;
        const char* log;
    };
    // In order: each request reads the gate afresh, and an empty rating keeps the last one given.
    const Case cases[] = {
        {0, 0, "", false, false, "T", "[AdMob] IBA served"},
        {1, 0, "G", false, true, "G", "[AdMob] COPPA served"},
        {0, 1, "PG", true, false, "PG", "[AdMob] COPPA EU served"},
        {1, 1, "", true, false, "PG", "[AdMob] COPPA EU served"},
        {0, 0, "", false, false, "PG", "[AdMob] IBA served"},
    };
    // The order of the rows matters. The first sends T because no rating has been given yet; the
    // fourth and fifth have none of their own and send the PG left by the third. In the fourth
    // both flags are set, and the EU one decides alone: under age, but not child directed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.coppa) + std::to_string(c.coppaEU) + c.rating);
        pp.setGlobalValue("int_coppa", ScriptValue::ofInt(c.coppa));
        pp.setGlobalValue("int_coppa_eu", ScriptValue::ofInt(c.coppaEU));
        pp.setGlobalValue("str_content_rating", ScriptValue::ofText(c.rating));
        engine::LogCapture logs;
        ad->loadInterstitialAd(false, 0, true);
        ASSERT_FALSE(sim->requests.empty());
        // The newest request is the one just made; earlier ones, such as the preload, stay in the
        // list before it.
        const AdRequest& r = sim->requests.back().request;
        EXPECT_EQ(r.tagForUnderAgeOfConsent, c.underAge);
        EXPECT_EQ(r.tagForChildDirectedTreatment, c.child);
        EXPECT_EQ(r.maxAdContentRating, c.sentRating);
        EXPECT_TRUE(logs.contains(std::string("[AdMob] Content Rating : ") + c.sentRating));
        EXPECT_TRUE(logs.contains(c.log));
        ASSERT_EQ(r.testDevices.size(), 2u);
        for (auto& id : r.testDevices) EXPECT_EQ(id.size(), 32u);
    }
}

TEST_F(AdMobControllerTest, UnitIdsByPlatformAndTestMode) {
    struct Case {
        const char* maker;
        bool test;
        const char* banner;
        const char* interstitial;
        const char* rewarded;
    };
    const Case cases[] = {
        {"Android Linux", false, "a/ban", "a/int", "a/rew"},
        {"iOS 17", false, "i/ban", "i/int", "i/rew"},
        {"Android Linux", true, "ca-app-pub-3940256099942544/6300978111",
         "ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917"},
        {"iOS 17", true, "ca-app-pub-3940256099942544/2934735716", "ca-app-pub-3940256099942544/4411468910",
         "ca-app-pub-3940256099942544/1712485313"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + (c.test ? " test" : ""));
        // The maker text decides which set of the ids passed below is used: the a/ ones for
        // Android, the i/ ones for iOS. In test mode neither set is used, and AdMob's public
        // sample units for that platform take their place.
        device->maker = c.maker;
        AdMobController a(app->stagePtr(), "a/ban", "a/int", "i/ban", "i/int", 1280, 768, false, c.test, true,
                          "", "a/rew", "i/rew");
        EXPECT_EQ(a.bannerUnitId(), c.banner);
        EXPECT_EQ(a.interstitialUnitId(), c.interstitial);
        EXPECT_EQ(a.rewardedUnitId(), c.rewarded);
    }
    // Asked of the class after each controller of the loop has been destroyed, so the answer
    // doesn't depend on a living instance.
    EXPECT_TRUE(AdMobController::isInit());
}

TEST_F(AdMobControllerTest, WaitsForConsentAndASecondConsentEventDoesNothing) {
    // The gate has to exist, still unsettled, before the controller is made: that is what makes it
    // wait. Tests that call make() without a gate get their preload at once.
    auto gate = BootUp::init();
    make();
    EXPECT_EQ(sim->initialisations, 0);
    EXPECT_TRUE(sim->requests.empty());
    ad->showInterstitialAd(false);  // no interstitial object yet: a failure, and still no request
    EXPECT_EQ(take(), (Events{"DESTROY_BANNER", "FAILED_LOAD"}));
    EXPECT_TRUE(sim->requests.empty());
    engine::LogCapture logs;
    // Consent starts the network and the first preload in one go, inside the dispatch, so no frame
    // has to pass before the logs are checked.
    gate->dispatchEvent(BootUp::CONSENT_ACQUIRE);
    EXPECT_TRUE(logs.contains("[AdMob] consent acquired with IBA value : true"));
    EXPECT_TRUE(logs.contains("[AdMob] Init AdMob..."));
    EXPECT_TRUE(logs.contains("[AdMob] preloading interstitial"));
    // A second start would raise the counts below to 2.
    gate->dispatchEvent(BootUp::CONSENT_ACQUIRE);
    EXPECT_EQ(sim->initialisations, 1);
    EXPECT_EQ(sim->requests.size(), 1u);
}

TEST_F(AdMobControllerTest, EightInterstitialsARunThenTheLimitAnswersEveryAsk) {
    make();
    untilMs(7100);  // the 7 seconds from the start are over; the preload has arrived
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        ad->showInterstitialAd(false);
        ASSERT_TRUE(sim->adShowing());
        // The count belongs to the class, not to one controller, and goes up when the ad is shown,
        // not when it is closed.
        EXPECT_EQ(int(AdMobController::interstialShowedUp), n);
        take();
        engine::LogCapture logs;
        // Closing sends the dismissal and then asks for the next ad. After the eighth that ask
        // meets the limit, so its failure follows in the same call.
        sim->closeAd();
        if (n < 8) {
            EXPECT_EQ(take(), (Events{"SCREEN_DISMISSED"}));
        } else {
            EXPECT_EQ(take(), (Events{"SCREEN_DISMISSED", "FAILED_LOAD"}));
            EXPECT_TRUE(logs.contains("[AdMob] reached Maximum Interstitial Limit"));
        }
        afterMs(2100);  // the cover fades, the next one loads
    }
    // One request from make() and one after each of the first seven closings; the eighth closing
    // sends none.
    EXPECT_EQ(sim->requests.size(), 8u);
    ad->showInterstitialAd(true);
    take();
    // Even over the limit an ask with the loading clip runs the full bar of 90 frames, so the
    // failure comes on frame 90 and not before.
    frames(89);
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD", "TIMER_ENDED"}));
    EXPECT_EQ(sim->shows, 8);
}

TEST_F(AdMobControllerTest, NoInterstitialWithinSevenSecondsOfTheStartOrOfAReturn) {
    make();
    untilMs(3000);
    ad->showInterstitialAd(true);  // the bar is full at 6 s: too early although one is loaded
    take();
    // 3100 ms is 93 frames, a little more than the bar's 90, so the outcome has arrived whatever
    // the rounding of the start.
    afterMs(3100);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD", "TIMER_ENDED"}));
    EXPECT_EQ(sim->shows, 0);
    afterMs(2000);  // the clip has faded
    EXPECT_FALSE(onStage("loadingMessageAd"));

    // Far beyond seven seconds from the start, so only the return from the background can hold
    // back the next ad.
    untilMs(10000);
    app->goBackground();
    frames(10);
    app->goForeground();
    double back = engine::run().clock().nowMs();
    ad->showInterstitialAd(true);
    take();
    afterMs(3100);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD", "TIMER_ENDED"}));
    // Started at 4100 ms after the return, the bar is full at 7100, just past the limit. The ask
    // itself still lies within the seven seconds: what counts is the moment the bar is full.
    untilMs(back + 7000 - 3000 + 100);  // a bar started now fills more than 7 s after the return
    ad->showInterstitialAd(true);
    take();
    afterMs(3100);
    EXPECT_EQ(take(), (Events{"SCREEN_PRESENTED"}));
    EXPECT_EQ(sim->shows, 1);
}

TEST_F(AdMobControllerTest, TheBarStandsStillInTheBackground) {
    make();
    untilMs(8000);
    ad->showInterstitialAd(true);
    auto clip = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(onStage("loadingMessageAd"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->x, 0);
    EXPECT_EQ(clip->y, 0);
    auto bar = clip->findPath("progress_bar.bar");
    ASSERT_TRUE(bar);
    frames(30);
    EXPECT_EQ(ad->framesCounted(), 30);
    // The bar's scale is the share of the 90 frames counted so far, here one third.
    EXPECT_NEAR(bar->scaleX, 30.0 / 90, 1e-9);
    app->goBackground();
    // More than twice the length of the bar: had it kept counting, it would have filled and shown
    // an ad or failed.
    frames(200);
    EXPECT_EQ(ad->framesCounted(), 30);
    // Neither a show nor a failure came in the background; the banner removal sent by the ask
    // itself is allowed.
    EXPECT_TRUE(events.empty() || events == (Events{"DESTROY_BANNER"}));
    app->goForeground();
    frames(30);
    EXPECT_EQ(ad->framesCounted(), 60);
    EXPECT_NEAR(bar->scaleX, 60.0 / 90, 1e-9);
}

TEST_F(AdMobControllerTest, ALoadErrorWhileTheClipIsUpTakesItOffWithOneFailure) {
    // Set before make(), because the preload that gets this delay and error starts there.
    sim->config.loadDelayMs = 2000;
    sim->config.loadErrors = {3};
    make();
    ad->showInterstitialAd(true);
    take();
    ASSERT_TRUE(onStage("loadingMessageAd"));
    engine::LogCapture logs;
    // The error arrives at about two thirds of the bar, so the clip must go because of the error
    // and not because the bar is full.
    afterMs(2000);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD"}));
    EXPECT_TRUE(logs.contains("[AdMob] ERROR receiving Interstitial Ad, error code: '3'"));
    EXPECT_FALSE(onStage("loadingMessageAd"));
    // This runs past the point where the bar would have been full, 3000 ms after the ask. A bar
    // still counting would report a second failure there.
    afterMs(4000);
    EXPECT_TRUE(take().empty());
}

TEST_F(AdMobControllerTest, AShownInterstitialCoversTheGameThenTheClipAndTheCoverFadeInTurn) {
    auto game = std::make_shared<engine::Sprite>();
    app->stage().addChild(game);
    make();
    // With the ask at 7 s the bar is full at 10 s, well clear of the seven-second rule.
    untilMs(7000);
    ad->showInterstitialAd(true);
    EXPECT_FALSE(game->visible);  // covered by the clip: not drawn
    frames(90);
    EXPECT_EQ(take(), (Events{"DESTROY_BANNER", "SCREEN_PRESENTED"}));
    // The cover has to span the whole 1280 by 768 stage, since it hides the game after the clip
    // has gone.
    auto rect = onStage("transitionRec");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->getBounds(nullptr).width, 1280);
    EXPECT_EQ(rect->getBounds(nullptr).height, 768);
    auto clip = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(onStage("loadingMessageAd"));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->getChildByName("progress_bar")->visible);
    // The test ad lies above the black cover.
    EXPECT_EQ(app->stage().children().back()->name, "testAdMc");
    engine::LogCapture logs;
    sim->closeAd();
    double closed = engine::run().clock().nowMs();
    EXPECT_EQ(take(), (Events{"SCREEN_DISMISSED"}));
    // Make's preload and the one sent by closing: the next request doesn't wait for the fades.
    EXPECT_EQ(sim->requests.size(), 2u);  // the next one is preloaded
    // The checks bracket each fade instead of naming its frame, as untilMs may stop a frame late.
    // The clip is opaque at 880 ms, fading at 950 and gone by 1100; the cover is still opaque at
    // 1850 and gone by 2150.
    untilMs(closed + 880);
    EXPECT_DOUBLE_EQ(clip->alpha, 1);
    untilMs(closed + 950);
    EXPECT_TRUE(logs.contains("start tweening"));
    EXPECT_LT(clip->alpha, 1);
    untilMs(closed + 1100);
    EXPECT_FALSE(onStage("loadingMessageAd"));
    EXPECT_TRUE(logs.contains("[AdMob] closeMcLoading called"));
    untilMs(closed + 1850);
    EXPECT_DOUBLE_EQ(rect->alpha, 1);
    // While the cover is fully opaque the game stays undrawn, although the clip is already off the
    // stage.
    EXPECT_FALSE(game->visible);
    untilMs(closed + 2040);
    EXPECT_TRUE(game->visible);  // drawn again as the black cover fades
    untilMs(closed + 2150);
    EXPECT_FALSE(onStage("transitionRec"));
    EXPECT_FALSE(logs.contains("transitionRec doesnt exist"));
}

TEST_F(AdMobControllerTest, TimedWaitsTickEverySecondAndEndOnAReturn) {
    // With no fill each load ends in an error, so a wait can end only by its limit or by a return
    // of the app.
    sim->config.fill = false;
    make();
    afterMs(1100);  // the first preload has failed
    take();
    engine::LogCapture logs;
    ad->loadInterstitialAd(false, 3);
    // Just short of the third one-second tick: the wait has looked for an ad and found none, but
    // hasn't ended. The next 100 ms take it over the limit of 3.
    afterMs(2950);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD"}));  // the load's own error
    EXPECT_TRUE(logs.contains("[AdMob] timer interstitial not ready"));
    afterMs(100);
    EXPECT_EQ(take(), (Events{"FAILED_LOAD", "TIMER_ENDED"}));
    EXPECT_TRUE(logs.contains("[AdMob] Timer interstitial ended"));

    // A wait without a limit ends with a failure when the app comes back.
    ad->loadInterstitialAd(false, 0);
    // Longer than the limited wait above, to show that a limit of 0 doesn't mean an end at once.
    afterMs(5000);
    take();
    app->goBackground();
    afterMs(3000);
    EXPECT_TRUE(logs.contains("[AdMob] timer is extended"));
    // The return ends the wait inside this call; no frame runs before the events are read.
    app->goForeground();
    EXPECT_EQ(take(), (Events{"FAILED_LOAD", "TIMER_ENDED"}));
    EXPECT_FALSE(ad->timerRunning());

    // One that finds an ad shows it on a tick.
    sim->config.fill = true;
    // The return above started the seven-second rule again, so the wait for an ad begins only once
    // that is over.
    untilMs(engine::run().clock().nowMs() + 7100);
    ad->loadInterstitialAd(false, 5);
    // Room for two ticks: the load needs time to arrive, and the ad is shown by the tick that
    // finds it, well before the limit of 5.
    afterMs(2100);
    EXPECT_EQ(sim->shows, 1);
    EXPECT_TRUE(logs.contains("[AdMob] timer interstitial stopped"));
}

TEST_F(AdMobControllerTest, DelayedBannerRemovalAt999And1000Ms) {
    make();
    take();
    engine::LogCapture logs;
    // Below 1000 ms no timer is started: the banner is removed at once, without a TIMER_ENDED.
    ad->timerHandlerEndDestroyBannerStart(999);
    EXPECT_EQ(take(), (Events{"DESTROY_BANNER"}));
    EXPECT_TRUE(
        logs.contains("[AdMob] failed starting timerHandlerEndDestroyBannerStart function because the "
                      "delay is below 1 second"));
    ad->timerHandlerEndDestroyBannerStart(1000);
    EXPECT_TRUE(logs.contains("[AdMob] start, timerHandlerEndDestroyBannerStart function"));
    // 960 ms stops on frame 29 after the call, at 966.7 ms, and the 50 more on frame 31, at 1033.3
    // ms. The due time, frame 30, lies between the two checks.
    afterMs(960);
    EXPECT_TRUE(take().empty());
    afterMs(50);
    // The pair is sent twice, in this order, for a single delay; listeners have to cope with a
    // repeated removal.
    EXPECT_EQ(take(), (Events{"TIMER_ENDED", "DESTROY_BANNER", "TIMER_ENDED", "DESTROY_BANNER"}));
}

TEST_F(AdMobControllerTest, WithoutABannerUnitVisibilityOnlyLogsAndLeavesNoStrip) {
    make();
    // Taken before any banner call, so a strip left on the stage would show as a higher count at
    // the end.
    size_t before = app->stage().children().size();
    // Ending on true matters: the toggle below starts from a visible state.
    for (bool v : {false, true}) {
        engine::LogCapture logs;
        ad->setVisibility(v);
        EXPECT_TRUE(logs.contains("[AdMob] Toggle visibility."));
        EXPECT_TRUE(logs.contains("[AdMob] cant change visibility - do you have an ad loaded?"));
        // The wanted state is stored even though there is no banner to apply it to.
        EXPECT_EQ(ad->bannerVisible(), v);
    }
    ad->toggleAdVisibility();
    EXPECT_TRUE(ad->bannerVisible());  // the failed toggle flips back
    engine::LogCapture logs;
    ad->showAdTop();
    EXPECT_TRUE(logs.contains("[AdMob] [WARNING] no banner Id set in constructor!"));
    EXPECT_EQ(app->stage().children().size(), before);
}

TEST_F(AdMobControllerTest, BannerStripsAreSizedFromDevicePixels) {
    device->widthPx = 1920;
    device->heightPx = 1080;
    sim->config.bannerHeightPx = 150;
    make(true);
    // Stage units per device pixel, taken from the heights: 768 / 1080 = 0.711.
    const double m = 768.0 / 1080;
    struct Case {
        bool top;
        double backingY, accentY;
    };
    // The backing is the banner's 150 px plus 16, so 166 * 0.711 = 118.04 stage units; the accent
    // is 8 px, or 5.69. At the top the accent starts at 118.04, right below the backing; at the
    // bottom the backing starts at 649.96 and the accent above it at 644.27.
    const double total = (150 + 16) * m, accent = 8 * m;
    for (const Case& c : {Case{true, 0, total}, Case{false, 768 - total, 768 - total - accent}}) {
        SCOPED_TRACE(c.top ? "top" : "bottom");
        engine::LogCapture logs;
        c.top ? ad->showAdTop() : ad->showAdBottom();
        // The strips are sized from the height of the loaded banner, so the load has to finish
        // before they are measured.
        afterMs(1100);
        EXPECT_TRUE(logs.contains("[AdMob] Banner Dimensions: 1920 x 150"));
        auto backing = ad->backingStrip();
        auto accentStrip = ad->accentStrip();
        // An ASSERT, because the lines below use both strips and their bounds.
        ASSERT_TRUE(backing && accentStrip && backing->parent() && accentStrip->parent());
        auto b = backing->getBounds(nullptr), a = accentStrip->getBounds(nullptr);
        EXPECT_NEAR(b.y, c.backingY, 1e-6);
        EXPECT_NEAR(b.height, total, 1e-6);
        EXPECT_NEAR(b.width, 1280, 1e-6);
        EXPECT_NEAR(a.y, c.accentY, 1e-6);
        EXPECT_NEAR(a.height, accent, 1e-6);
        // Hiding takes the strip off the stage and showing puts it back, so the parent tells which
        // state it is in.
        ad->setVisibility(false);
        EXPECT_FALSE(backing->parent());
        ad->setVisibility(true);
        EXPECT_TRUE(backing->parent());
        // Removes strips and position, so the bottom case doesn't start with what the top case
        // left.
        ad->destroyAd();
        EXPECT_FALSE(backing->parent());
        EXPECT_EQ(ad->bannerPosition(), "");
    }
}

TEST_F(AdMobControllerTest, RewardedVideoReportsAndItsTwoSecondRule) {
    make(true);
    afterMs(1100);
    // Going away and straight back sets the time of return to now; the video is already loaded, so
    // only the two-second rule can refuse it.
    app->goBackground();
    app->goForeground();
    take();
    ad->showRewardAd();
    EXPECT_EQ(take(), (Events{"FAILED_LOAD"}));  // within 2 s of the return
    afterMs(2100);
    ad->showRewardAd();
    EXPECT_EQ(take(), (Events{"REWARDED_OPENED", "REWARDED_STARTED"}));
    EXPECT_FALSE(ad->didReceiveReward());
    engine::LogCapture logs;
    // The reward comes while the video is still open, before closeAd(), so the flag is already set
    // when REWARDED_CLOSED is sent.
    afterMs(3100);
    EXPECT_EQ(take(), (Events{"REWARDED_REWARDED"}));
    EXPECT_TRUE(logs.contains("[AdMob] Reward amount 10 won for type coins"));
    EXPECT_TRUE(ad->didReceiveReward());
    sim->closeAd();
    EXPECT_EQ(take(), (Events{"REWARDED_CLOSED"}));
    EXPECT_EQ(sim->requests.back().kind, "rewarded");
    EXPECT_EQ(sim->requests.back().unitId, "rew/1");
    // Rewarded videos don't use up the limit of eight interstitials.
    EXPECT_EQ(int(AdMobController::interstialShowedUp), 0);
}

TEST_F(AdMobControllerTest, OnAnUnsupportedDeviceEveryCallIsSafe) {
    // Has to be set before make(), as the controller asks for support while it is being built.
    sim->config.supported = false;
    engine::LogCapture logs;
    make(true);
    EXPECT_TRUE(logs.contains("[AdMob] AdMob is not supported on this platform."));
    ad->loadInterstitialAd();
    ad->showRewardAd();
    ad->showAdTop();
    ad->refreshAd();
    ad->toggleAdVisibility();
    ad->destroyAd();
    ad->timerHandlerEndDestroyBannerStart(2000);
    // 90 frames are 3 s, enough for the 2000 ms removal timer to run out as well, should it have
    // been started.
    frames(90);
    EXPECT_EQ(sim->initialisations, 0);
    EXPECT_TRUE(sim->requests.empty());
}

}  // namespace
}  // namespace nimbleton::testing
