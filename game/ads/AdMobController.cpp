/*
 * Loads and shows interstitials, rewarded videos and a banner through the ads SDK, and reports
 * their progress as events. Construction picks the unit ids; initialise() creates the ad objects
 * once consent is settled. buildRequest() reads the consent record anew for each request. An
 * interstitial may run behind a loading clip and, once opened, a black cover; the SDK's reports
 * and two delayed fades take these off again. showAds, which follows the app's activation, gates
 * the show methods and interstitial loads, and one timer_ serves both the wait for an interstitial
 * and the delayed banner removal.
 */
#include "game/ads/AdMobController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"
#include "engine/time/Tween.h"
#include "game/boot/BootUp.h"
#include "game/privacy/ConsentRecord.h"

namespace nimbleton {

namespace {

void adLog(const std::string& s) { engine::log("[AdMob] " + s); }

// The network's documented test units, by platform.
struct TestUnits {
    const char* banner;
    const char* interstitial;
    const char* rewarded;
};
constexpr TestUnits kAndroidTestUnits{"ca-app-pub-3940256099942544/6300978111",
                                      "ca-app-pub-3940256099942544/1033173712",
                                      "ca-app-pub-3940256099942544/5224354917"};
constexpr TestUnits kIosTestUnits{"ca-app-pub-3940256099942544/2934735716",
                                  "ca-app-pub-3940256099942544/4411468910",
                                  "ca-app-pub-3940256099942544/1712485313"};
// Devices the network serves test ads to (the studio's two test phones).
constexpr const char* kTestDevices[] = {"5AB1BCEAEB6068D4FFAF33BBA3A87DC4",
                                        "C0FFEE11D2A34B5C6D7E8F9012345678"};

// Having a parent is the test, not being visible: updateOcclusion() hides the loading clip under
// the black cover, and the close path must still find it there.
bool onScreen(const std::shared_ptr<engine::DisplayObject>& o) { return o && o->parent(); }

}  // namespace

// Static, so a second controller goes on with the same count. showNow() and auto-display loads
// raise it, and loadInterstitialAd() compares it with the maximum.
engine::RunValue<int> AdMobController::interstialShowedUp{0};
engine::RunValue<int> AdMobController::interstialShowedUpMax{8};
engine::RunValue<bool> AdMobController::controllerMade{false};

// True from construction on, also while consent is pending or when the platform has no ads, so it
// does not mean that an ad can be requested.
bool AdMobController::isInit() { return controllerMade; }

// The one place requests read consent from: the run's consent record.
Consent AdMobController::consent() { return ConsentRecord::current().value(); }

// The unnamed int, int and bool arguments are accepted but unused. When the gate is settled
// already, or there is none, initialise() runs inside the constructor, so a preload that fails at
// once dispatches FAILED_LOAD before the caller can have added a listener.
AdMobController::AdMobController(std::shared_ptr<engine::DisplayObjectContainer> screen,
                                 std::string androidBannerId, std::string androidInterstitialId,
                                 std::string iosBannerId, std::string iosInterstitialId, int, int, bool,
                                 bool testEnabled, bool preloadInterstital, std::string ios_app_id,
                                 std::string androidRewardId, std::string iosRewardId)
    : screen_(screen),
      sdk_(AdsSdk::current()),
      iosAppId_(std::move(ios_app_id)),
      preload_(preloadInterstital) {
    controllerMade = true;
    // Whatever does not name iOS, a desktop included, takes the Android ids.
    bool ios = engine::run().device().manufacturer().find("iOS") != std::string::npos;
    // Test mode replaces all three ids together, so the ids passed in are ignored.
    if (testEnabled) {
        const TestUnits& t = ios ? kIosTestUnits : kAndroidTestUnits;
        bannerId_ = t.banner;
        interstitialId_ = t.interstitial;
        rewardId_ = t.rewarded;
    } else if (ios) {
        bannerId_ = std::move(iosBannerId);
        interstitialId_ = std::move(iosInterstitialId);
        rewardId_ = std::move(iosRewardId);
    } else {
        bannerId_ = std::move(androidBannerId);
        interstitialId_ = std::move(androidInterstitialId);
        rewardId_ = std::move(androidRewardId);
    }
    // Without support no ad object is made. The pointers stay null, and the methods below test
    // them or the SDK before use.
    if (!isSupported()) {
        adLog("AdMob is not supported on this platform.");
        return;
    }
    // No request goes out before consent is settled; the gate exists before the controller.
    if (BootUp::exists() && !BootUp::instance().isInit())
        consentWait_ =
            BootUp::instance().listen(BootUp::CONSENT_ACQUIRE, [this](engine::Event&) { initialise(); });
    else
        initialise();
}

AdMobController::~AdMobController() {
    // Strips, the loading clip and the black cover belong to the screen; they go with the controller.
    takeStripsOff();
    takeLoadingOff();
    if (transition_) transition_->removeFromParent();
    transition_ = nullptr;
    // With both covers gone this call finds nothing to hide and just shows again what the
    // controller had hidden; without it those objects would stay invisible on a screen that
    // outlives the controller.
    updateOcclusion();
}

bool AdMobController::isSupported() const { return sdk_ && sdk_->isSupported(); }

bool AdMobController::isTablet() const { return engine::run().device().isTablet(); }
double AdMobController::getScreenInche() const { return engine::run().device().screenDiagonalInches(); }

// A container that is not a Stage, or one that is gone, counts as having the design size, which
// makes the loading clip's scale 1.
double AdMobController::screenWidth() const {
    auto s = screen_.lock();
    if (auto* st = dynamic_cast<engine::Stage*>(s.get())) return st->stageWidth();
    return engine::Stage::DESIGN_WIDTH;
}
double AdMobController::screenHeight() const {
    auto s = screen_.lock();
    if (auto* st = dynamic_cast<engine::Stage*>(s.get())) return st->stageHeight();
    return engine::Stage::DESIGN_HEIGHT;
}

void AdMobController::initialise() {
    // The consent event may be sent more than once; a second pass would make new ad objects and
    // double the lifecycle listeners.
    if (initialised_) return;
    initialised_ = true;
    adLog(std::string("consent acquired with IBA value : ") + (consent().personalisedAds ? "true" : "false"));
    consentWait_.reset();
    adLog("Init AdMob...");
    sdk_->initialise(iosAppId_);
    if (sdk_->isInterstitialSupported()) {
        interstitial_ = sdk_->createInterstitial();
        interstitial_->setAdUnitId(interstitialId_);
        AdReports r;
        r.loaded = [] { adLog("Interstitial Received"); };
        r.failedToLoad = [this](int code) { onInterstitialFailed(code); };
        r.opened = [this] { onInterstitialOpened(); };
        r.closed = [this] { onInterstitialClosed(); };
        r.leftApplication = [this] {
            adLog("Leave Application.");
            dispatch(LEAVE_APPLICATION);
            if (preload_) {
                adLog("preloading next interstitial");
                loadInterstitialAd(false, 0, true);
            }
        };
        // Subscribed before the preload below, so that a report sent from inside the load is not
        // lost.
        interstitialReports_ = interstitial_->subscribe(std::move(r));
        if (preload_) {
            adLog("preloading interstitial");
            loadInterstitialAd(false, 0, true);
        }
    }
    if (!rewardId_.empty() && sdk_->isRewardedVideoSupported()) {
        rewarded_ = sdk_->createRewardedVideo();
        rewarded_->load(rewardId_, buildRequest());
        AdReports r;
        r.loaded = [] { adLog("Reward Received"); };
        r.failedToLoad = [this](int code) {
            adLog("ERROR receiving Reward Ad, error code: '" + std::to_string(code) + "'");
            dispatch(FAILED_LOAD);
        };
        r.opened = [this] {
            adLog("Reward Opened");
            dispatch(REWARDED_OPENED);
            rewardReceived_ = false;
        };
        r.videoStarted = [this] {
            adLog("Reward video started.");
            dispatch(REWARDED_STARTED);
            rewardReceived_ = false;
        };
        r.rewarded = [this](int amount, const std::string& type) {
            adLog("Reward amount " + std::to_string(amount) + " won for type " + type);
            dispatch(REWARDED_REWARDED);
            // The flag goes up with the reward and down at the next opened or started report, so
            // it still holds when the closed report of the same video arrives.
            rewardReceived_ = true;
        };
        r.closed = [this] {
            adLog("Rewarded video closed.");
            dispatch(REWARDED_CLOSED);
            // A deactivation while the video was up has cleared showAds, and showRewardAd() would
            // return without a word until it is set again.
            showAds = true;
            adLog("Preloading next reward");
            loadNextReward();
        };
        r.leftApplication = [this] {
            adLog("Leave Application.");
            dispatch(LEAVE_APPLICATION);
            adLog("preloading next reward");
            loadNextReward();
        };
        rewardedReports_ = rewarded_->subscribe(std::move(r));
    }
    // This makes the banner object only; its first load is in showBanner().
    if (!bannerId_.empty()) banner_ = sdk_->createSmartBanner(bannerId_);

    // Without a running app there are no lifecycle events, and showAds is then changed by the
    // closed reports alone.
    auto* app = engine::App::current();
    if (!app) return;
    lifecycle_ += app->listen(engine::Event::DEACTIVATE, [this](engine::Event&) {
        adLog("onDeactivate AdMob");
        showAds = false;
        deactivateMode = true;
    });
    // Unlike a deactivation this leaves deactivateMode as it is, so a timed wait is not extended
    // on account of leaving.
    lifecycle_ += app->listen(engine::Event::EXITING, [this](engine::Event&) {
        adLog("onExiting AdMob");
        showAds = false;
    });
    lifecycle_ += app->listen(engine::Event::ACTIVATE, [this](engine::Event&) {
        adLog("onActivate AdMob");
        // Starts the quiet period that showTest() and showRewardAd() measure, so no full-screen ad
        // appears right after the player returns.
        lastActivation_ = engine::run().clock().nowMs();
        showAds = true;
        deactivateMode = false;
        // A timed wait or a delayed banner removal ends with a failure on return.
        if (timer_ && timer_->running()) {
            // The handlers go before the events are sent, so the timer cannot report the same wait
            // a second time.
            stopTimedWait();
            dispatch(FAILED_LOAD);
            dispatch(TIMER_ENDED);
        }
    });
}

// Builds one request from the consent of this moment. The rating is sticky: after \"G\" an empty
// value still sends \"G\", while \"PG\" replaces it.
AdRequest AdMobController::buildRequest() {
    const Consent c = consent();
    // A rating once given stays, also when the gate's value is empty again.
    if (!c.contentRating.empty() && c.contentRating != contentRating_) contentRating_ = c.contentRating;
    adLog("Content Rating : " + contentRating_);
    AdRequestBuilder b;
    b.setMaxAdContentRating(contentRating_);
    // At most one of the two tags is set. When both facts hold, the EU one wins and the
    // child-directed tag is left out.
    if (c.euChild) {
        b.tagForUnderAgeOfConsent(true);
        adLog("COPPA EU served");
    } else if (c.child) {
        b.tagForChildDirectedTreatment(true);
        adLog("COPPA served");
    } else {
        adLog("IBA served");
    }
    for (const char* id : kTestDevices) b.addTestDevice(id);
    return b.build();
}

// --- interstitials -------------------------------------------------------------------------------

bool AdMobController::showTest() const {
    // All conditions must hold at the same moment; with exactly ACTIVATE_TIME_DELAY passed since
    // the last activation the answer is still no.
    return interstitial_ && interstitial_->isLoaded() && showAds &&
           engine::run().clock().nowMs() - lastActivation_ > ACTIVATE_TIME_DELAY;
}

// Shows the loaded interstitial if the show test passes; false when nothing was shown.
bool AdMobController::showNow() {
    // A show that the SDK refuses is not counted towards the run's limit.
    if (!showTest() || !interstitial_->show()) return false;
    ++interstialShowedUp;
    return true;
}

// Shows the loaded interstitial, at once or after a loading clip has run its time. While showAds
// is false it returns without any event, so a caller must not wait for one; the other failures
// dispatch FAILED_LOAD.
void AdMobController::showInterstitialAd(bool displayLoadMc) {
    if (!showAds) return;
    if (!sdk_ || !sdk_->isInterstitialSupported()) {
        adLog("Interstitials not supported");
        dispatch(FAILED_LOAD);
        return;
    }
    adLog("pending interstitial showed!");
    // The banner and its strips go first, even if the interstitial then turns out not to be ready.
    destroyAd();
    if (!displayLoadMc) {
        if (!showNow()) {
            adLog("interstitial not ready or loadinterstitial was set autodisplay to true");
            dispatch(FAILED_LOAD);
        }
        return;
    }
    // A clip left from an earlier call would otherwise stay on the screen with its step still
    // counting.
    takeLoadingOff();
    auto screen = screen_.lock();
    loading_ =
        std::dynamic_pointer_cast<engine::DisplayObjectContainer>(engine::run().library().create("Loading"));
    framesCounted_ = 0;
    progress_ = 0;
    if (!loading_ || !screen) {
        adLog("showLoadingCallBack error");
        loading_ = nullptr;
        loadingFailurePath();
        return;
    }
    loading_->x = 0;
    loading_->y = 0;
    // The clip is drawn for the design area; stretch it to the screen.
    loading_->scaleX = screenWidth() / engine::Stage::DESIGN_WIDTH;
    loading_->scaleY = screenHeight() / engine::Stage::DESIGN_HEIGHT;
    loading_->name = "loadingMessageAd";
    screen->addChild(loading_);
    // Set after addChild(), because updateOcclusion() accepts a cover only when its parent is the
    // screen.
    clipCovering_ = true;
    updateOcclusion();
    loadingStep_ = engine::run().clock().tick([this] { loadingStep(); });
}

// Runs once a frame while the loading clip is up: it moves the bar and, when the bar is full,
// tries the show. Progress is counted in frames, not in time, so that frames spent deactivated do
// not count. At 30 frames a second each loading second takes 30 steps.
void AdMobController::loadingStep() {
    int needed = engine::run().clock().frameRate() * int(LOADING_SECONDS);
    if (!deactivateMode) ++framesCounted_;
    // A needed count of zero would divide by zero; it counts as finished, so the show is tried in
    // the first step.
    progress_ = needed > 0 ? double(framesCounted_) / needed : 1;
    auto bar = loading_ ? loading_->findPath("progress_bar.bar") : nullptr;
    if (!bar) {
        adLog("showLoadingCallBack error");
        loadingStep_.reset();
        loadingFailurePath();
        return;
    }
    bar->scaleX = std::min(1.0, progress_);
    // Whole per cent are compared: 89 of 90 frames give 98 and go on, 90 of 90 give exactly 100
    // and end the wait.
    if (std::floor(progress_ * 100) < 100) return;
    loadingStep_.reset();
    // On success the clip stays up; the opened and closed reports take over from here.
    if (!showNow()) loadingFailurePath();
}

// Ends a show with loading clip that came to nothing. Both events are sent, since a caller may be
// waiting for either, and a clip still on the screen fades out through the same close step as
// after an ad.
void AdMobController::loadingFailurePath() {
    adLog("interstitial not ready or loadinterstitial was set autodisplay to true");
    dispatch(FAILED_LOAD);
    dispatch(TIMER_ENDED);
    if (onScreen(loading_)) fadeLoadingThenClose(false);
}

// After 900 ms the loading clip fades over 0.1 s, then the close step runs.
void AdMobController::fadeLoadingThenClose(bool logTweening) {
    loadingDelay_ = engine::run().clock().after(TRANSITION_DELAY_MS, [this, logTweening] {
        if (logTweening) engine::log("start tweening");
        // The clip may have been taken off during the delay. The close step still has to run,
        // because a black cover may be waiting to be removed.
        if (!loading_) {
            closeStep();
            return;
        }
        // Before the fade starts, what lies under the clip must be drawn again, or the clip would
        // fade to an empty frame. If the black cover is up it still hides everything below it,
        // this clip included.
        clipCovering_ = false;
        updateOcclusion();
        loadingFade_ = engine::Tween::hold(
            engine::Tween::fade(loading_, TRANSITION_FADE_MS, 0, [this] { closeStep(); }));
    });
}

// The cover's own delay starts only now. With waits of 900 ms and fades of 0.1 s, the cover is
// gone about 2 s after the ad closed if a loading clip was up, and about 1 s after it otherwise.
void AdMobController::closeStep() {
    adLog("closeMcLoading called");
    fadeTransitionRect();
    takeLoadingOff();
}

// After 900 ms the black cover fades over 0.1 s and is taken off.
void AdMobController::fadeTransitionRect() {
    rectDelay_ = engine::run().clock().after(TRANSITION_DELAY_MS, [this] {
        // This is also the ordinary end after a failed show, where no ad opened and so no cover
        // was made.
        if (!onScreen(transition_)) {
            adLog("transitionRec doesnt exist");
            transition_ = nullptr;
            updateOcclusion();
            return;
        }
        // The scene below is shown again first, so that it appears through the cover as it fades.
        rectCovering_ = false;
        updateOcclusion();
        rectFade_ = engine::Tween::hold(engine::Tween::fade(transition_, TRANSITION_FADE_MS, 0, [this] {
            if (transition_) transition_->removeFromParent();
            transition_ = nullptr;
            updateOcclusion();
        }));
    });
}

// Also stops the frame step and the fade, which both work on the clip. It may be called with no
// clip present.
void AdMobController::takeLoadingOff() {
    loadingStep_.reset();
    loadingFade_.reset();
    if (loading_) loading_->removeFromParent();
    loading_ = nullptr;
    updateOcclusion();
}

// What lies under a cover of ours that hides the whole screen (the loading clip, the black
// rectangle, both opaque until their fades begin) is not drawn meanwhile: the frame then costs
// about what the cover alone costs. Only objects this controller hid are shown again, and all of
// them before a cover starts to fade.
void AdMobController::updateOcclusion() {
    // Everything is shown again before the new state is worked out, so the method can be called
    // after any change and as often as needed. Objects that have been destroyed meanwhile are
    // skipped through their weak pointers.
    for (auto& w : occluded_)
        if (auto o = w.lock()) o->visible = true;
    occluded_.clear();
    auto screen = screen_.lock();
    engine::DisplayObject* top = nullptr;
    // The rectangle is asked first because it is added after the loading clip and lies above it;
    // with the rectangle as top, the clip is among the objects hidden.
    if (rectCovering_ && transition_ && transition_->parent() == screen.get())
        top = transition_.get();
    else if (clipCovering_ && loading_ && loading_->parent() == screen.get())
        top = loading_.get();
    // The screen needs its own test: with the screen gone, a cover without a parent passes the
    // comparison of null with null above.
    if (!screen || !top) return;
    for (auto& c : screen->children()) {
        // Children are walked from the bottom up, so the walk ends at the cover and whatever lies
        // above it stays visible.
        if (c.get() == top) break;
        // An object that was hidden already is not recorded, so it is not switched on by mistake
        // when the cover goes.
        if (!c->visible) continue;
        c->visible = false;
        occluded_.push_back(c);
    }
    // With nothing under it drawn, the black rectangle shows what the frame is cleared to anyway.
    auto* app = engine::App::current();
    // The rectangle is recorded like the others, so the next call makes it visible again before
    // its fade.
    if (top == transition_.get() && transition_->visible && app && (app->backgroundColor & 0xFFFFFF) == 0) {
        transition_->visible = false;
        occluded_.push_back(transition_);
    }
}

void AdMobController::onInterstitialFailed(int code) {
    adLog("ERROR receiving Interstitial Ad, error code: '" + std::to_string(code) + "'");
    dispatch(FAILED_LOAD);
    // Its loading step ends with the clip, so the wait gets no second report.
    if (onScreen(loading_)) {
        // A failed show may have a fade pending for this clip; it is dropped because the clip goes
        // at once.
        loadingDelay_.reset();
        takeLoadingOff();
    }
}

void AdMobController::onInterstitialOpened() {
    adLog("Interstitial Opened");
    dispatch(SCREEN_PRESENTED);
    adLog("Adding black transition scene");
    // A cover left from an earlier ad whose fade has not run yet would stay for good: replace it.
    rectDelay_.reset();
    rectFade_.reset();
    if (transition_) transition_->removeFromParent();
    // An opaque picture rather than a vector fill: the software renderer copies it much faster.
    int w = std::max(1, int(std::lround(screenWidth()))), h = std::max(1, int(std::lround(screenHeight())));
    // The sizes are rounded and kept at 1 or more, so a screen without an extent still gives a
    // valid bitmap.
    transition_ = std::make_shared<engine::Bitmap>(engine::BitmapData::create(w, h, false, 0xFF000000));
    transition_->name = "transitionRec";
    rectCovering_ = true;
    if (auto screen = screen_.lock()) screen->addChild(transition_);
    if (onScreen(loading_)) {
        // These are not recorded in occluded_, so updateOcclusion() does not bring them back. That
        // is enough, because the clip is thrown away after the ad.
        for (auto& c : loading_->children())
            if (dynamic_cast<engine::TextField*>(c.get()) || dynamic_cast<engine::MovieClip*>(c.get()))
                c->visible = false;
    }
    updateOcclusion();
}

void AdMobController::onInterstitialClosed() {
    adLog("Interstitial Closed.");
    dispatch(SCREEN_DISMISSED);
    if (preload_) {
        // The ad itself may have deactivated the app, and loadInterstitialAd() does nothing while
        // showAds is false.
        showAds = true;
        adLog("preloading next interstitial");
        loadInterstitialAd(false, 0, true);
    }
    // Asked after the preload on purpose: a failure reported during that load has already taken
    // the clip off through onInterstitialFailed(), and then just the cover is left to fade.
    if (onScreen(loading_))
        fadeLoadingThenClose(true);
    else
        fadeTransitionRect();
}

// Has three modes, tested in this order: auto-display, which loads and counts the ad at once;
// preload, which only loads; and the timed wait, which shows the ad when it is ready or gives up.
// While showAds is false it returns without an event.
void AdMobController::loadInterstitialAd(bool autoDisplay, int maxDelaySecond, bool preload) {
    if (!showAds) return;
    if (!sdk_ || !sdk_->isInterstitialSupported()) {
        adLog("Interstitials Ad not supported");
        dispatch(FAILED_LOAD);
        return;
    }
    // The limit stops loads, not shows. With a maximum of 8, a load at count 7 goes out and its
    // show makes 8; the preload after that ad closes is refused with FAILED_LOAD.
    if (interstialShowedUp >= interstialShowedUpMax) {
        adLog("reached Maximum Interstitial Limit");
        dispatch(FAILED_LOAD);
        return;
    }
    // Before consent there is no interstitial object: a load fails at once.
    auto load = [this] { return interstitial_ && interstitial_->load(buildRequest()); };
    if (autoDisplay) {
        if (load())
            ++interstialShowedUp;
        else
            dispatch(FAILED_LOAD);
        return;
    }
    if (preload) {
        if (!load()) dispatch(FAILED_LOAD);
        return;
    }
    if (isInterstitialReady()) {
        adLog("interstitial ready");
        // An ad that is ready is still held back for one tick of 3 s. If it cannot be shown at
        // that tick, the timer completes and the wait ends as a failure.
        startTimer(3000, 1);
    } else {
        if (!load()) {
            dispatch(FAILED_LOAD);
            return;
        }
        // One look a second: with maxDelaySecond 5 the ad is looked for at 1, 2, 3, 4 and 5 s, and
        // if it is still missing after the fifth, FAILED_LOAD and TIMER_ENDED follow.
        startTimer(1000, maxDelaySecond);
    }
}

void AdMobController::startTimer(double delayMs, int repeat) {
    // There is one timer for all waits, so starting this one silently drops a wait or a delayed
    // banner removal already under way.
    stopTimedWait();
    timer_ = engine::Timer::create(delayMs, repeat);
    timerHandlers_ += timer_->listen(engine::Event::TIMER, [this](engine::Event&) {
        // The quiet period after an activation is not tested here, so showInterstitialAd() can
        // still end in a failure after the timer has stopped.
        if (interstitial_ && interstitial_->isLoaded() && showAds) {
            timer_->stop();  // no completion follows
            showInterstitialAd();
            adLog("timer interstitial stopped");
        } else if (!showAds && deactivateMode) {
            adLog("timer is extended");
            // A tick in the background does not use up the wait: a limit of 5 becomes 6. A count
            // of 0 is left alone, since raising it would turn it into a limit of 1.
            if (timer_->repeatCount > 0) ++timer_->repeatCount;
        } else {
            adLog("timer interstitial not ready");
        }
    });
    timerHandlers_ += timer_->listen(engine::Event::TIMER_COMPLETE, [this](engine::Event&) {
        dispatch(FAILED_LOAD);
        dispatch(TIMER_ENDED);
        adLog("Timer interstitial ended");
    });
    timer_->start();
}

void AdMobController::stopTimedWait() {
    // Cleared before the stop, so nothing can be reported for a wait that was given up. It may be
    // called when no timer was ever made.
    timerHandlers_.clear();
    if (timer_) timer_->stop();
}

bool AdMobController::isInterstitialReady() {
    if (!showAds) return false;
    bool ready = interstitial_ && interstitial_->isLoaded();
    adLog(ready ? "pending interstitial ready!" : "pending interstitial not ready!");
    return ready;
}

// --- rewarded videos -----------------------------------------------------------------------------

void AdMobController::showRewardAd() {
    // As with interstitials, a call while showAds is false ends without an event.
    if (!showAds) return;
    if (!sdk_ || !sdk_->isRewardedVideoSupported()) {
        adLog("Reward Ad not supported");
        dispatch(FAILED_LOAD);
        return;
    }
    if (rewarded_ && rewarded_->isLoaded() &&
        engine::run().clock().nowMs() - lastActivation_ > ACTIVATE_TIME_DELAY_REWARD) {
        adLog("Show Reward Ad");
        // If the SDK refuses the show, control falls through to the failure report below.
        if (rewarded_->show()) return;
    }
    dispatch(FAILED_LOAD);
    adLog("The rewarded video is not yet preloaded!");
}

void AdMobController::loadNextReward() {
    if (rewarded_) rewarded_->load(rewardId_, buildRequest());
}

// --- banner --------------------------------------------------------------------------------------

void AdMobController::showBanner(BannerView::Vertical where) {
    if (!showAds) return;
    if (bannerId_.empty() || !banner_) {
        adLog("[WARNING] no banner Id set in constructor!");
        return;
    }
    banner_->load(buildRequest());
    AdReports r;
    r.loaded = [this] {
        adLog("Banner Received");
        adLog("Banner Dimensions: " + std::to_string(banner_->widthPx()) + " x " +
              std::to_string(banner_->heightPx()));
        // The strips wait for the load because their height comes from the banner's real size. A
        // later load that succeeds builds them anew.
        buildStrips();
    };
    r.failedToLoad = [](int code) {
        adLog("Error receiving banner ad, error code: " + std::to_string(code));
    };
    r.opened = [] { adLog("Banner Opened"); };
    r.closed = [] { adLog("Banner Closed."); };
    r.leftApplication = [this] {
        adLog("Banner Leave Application.");
        dispatch(LEAVE_APPLICATION);
        if (banner_) banner_->hide();
    };
    bannerReports_ = banner_->subscribe(std::move(r));
    banner_->setPlacement(where);
    bool top = where == BannerView::Vertical::Top;
    adLog(top ? "->display ad top..." : "->display ad bottom center...");
    bannerPosition_ = top ? "top" : "bottom";
    banner_->show();
}

// Draws the backing behind the banner and the thin accent line on its inner edge. Banner sizes
// come in device pixels and the screen is measured in stage units, so everything is scaled by m
// first.
void AdMobController::buildStrips() {
    takeStripsOff();
    double w = screenWidth(), h = screenHeight();
    // Stage units per device pixel: a stage 768 high on a display of 1536 pixels gives 0.5, so a
    // banner of 100 pixels takes 50 units. The lower bound of 1 avoids a division by zero.
    double m = h / std::max(1, engine::run().device().screenHeightPx());
    double space = SUB_BANNER_SPACE * m;
    double total = banner_->heightPx() * m + space;
    double accentH = ACCENT_STRIP_HEIGHT * m;
    double backingY = bannerPosition_ == "top" ? 0 : h - total;
    // For a stage height of 768, a total of 60 and an accent of 2, a top banner has its accent at
    // 60; a bottom one has its backing at 708 and its accent at 706.
    double accentY = bannerPosition_ == "top" ? total : h - total - accentH;
    auto strip = [w](uint32_t color, double y, double height) {
        auto s = std::make_shared<engine::Shape>();
        s->graphics.beginFill(color);
        s->graphics.drawRect(0, y, w, height);
        s->graphics.endFill();
        return s;
    };
    backing_ = strip(BACKING_STRIP_COLOR, backingY, total);
    backing_->name = "bannerBackingStrip";
    accent_ = strip(ACCENT_STRIP_COLOR, accentY, accentH);
    accent_->name = "bannerAccentStrip";
    if (auto screen = screen_.lock()) {
        screen->addChild(backing_);
        screen->addChild(accent_);
    }
}

// The strips are only taken from the screen, not dropped, so that applyVisibility() can put the
// same ones back.
void AdMobController::takeStripsOff() {
    if (backing_) backing_->removeFromParent();
    if (accent_) accent_->removeFromParent();
}

void AdMobController::refreshAd() {
    if (!banner_) return;
    adLog("Refreshing banner ad.");
    banner_->load(buildRequest());
}

void AdMobController::setVisibility(bool visibility) { applyVisibility(visibility); }

// Flips the wish and tries it. Unlike setVisibility(), it takes the flag back when the SDK
// refuses, so the next call tries the same change again; on an unsupported platform the flag stays
// flipped.
void AdMobController::toggleAdVisibility() {
    bool wanted = !bannerVisible_;
    // On failure the flag goes back to what it was.
    if (!applyVisibility(wanted) && isSupported()) bannerVisible_ = !wanted;
}

// Returns whether the banner itself changed. The strips are put back before the banner is asked.
bool AdMobController::applyVisibility(bool visibility) {
    bannerVisible_ = visibility;
    if (!isSupported()) return false;
    adLog("Toggle visibility.");
    if (visibility) {
        if (auto screen = screen_.lock()) {
            if (backing_) screen->addChild(backing_);
            if (accent_) screen->addChild(accent_);
        }
    } else {
        takeStripsOff();
    }
    bool ok = banner_ && (visibility ? banner_->show() : banner_->hide());
    if (!ok) {
        adLog("cant change visibility - do you have an ad loaded?");
        // Strips without a banner would leave an empty band, so a failure takes them off whichever
        // way the change went.
        takeStripsOff();
    }
    return ok;
}

// On a supported platform DESTROY_BANNER is sent even when there was no banner, for example at
// each interstitial show that gets this far.
void AdMobController::destroyAd() {
    if (!isSupported()) return;
    adLog("Destroying ad.**");
    if (banner_) banner_->destroy();
    bannerPosition_.clear();
    takeStripsOff();
    dispatch(DESTROY_BANNER);
    adLog("->ad destroyed");
}

// Removes the banner after a delay given in milliseconds. Up to 999 it goes at once and no
// TIMER_ENDED is sent; from 1000 the timer runs once.
void AdMobController::timerHandlerEndDestroyBannerStart(int ms) {
    if (ms <= 999) {
        destroyAd();
        adLog(
            "failed starting timerHandlerEndDestroyBannerStart function because the delay is below 1 second");
        return;
    }
    adLog("start, timerHandlerEndDestroyBannerStart function");
    // The timer is shared with the interstitial wait, so a wait still running ends here without an
    // event.
    stopTimedWait();
    timer_ = engine::Timer::create(ms, 1);
    // Bound to both the tick and the completion, so it runs twice when the time is up.
    auto removal = [this](engine::Event&) {
        adLog("end, timerHandlerEndDestroyBanner function");
        dispatch(TIMER_ENDED);
        destroyAd();
    };
    timerHandlers_ += timer_->listen(engine::Event::TIMER, removal);
    timerHandlers_ += timer_->listen(engine::Event::TIMER_COMPLETE, removal);
    timer_->start();
}

}  // namespace nimbleton
