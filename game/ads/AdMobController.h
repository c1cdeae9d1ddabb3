#pragma once
// The app's single gateway to the AdMob network, through the ads SDK seam (AdsSdk). It starts the
// SDK only once the boot gate has settled consent and builds every request from the consent of that
// moment; it bounds the interstitials of a run, keeps them away for a while after each return from
// the background, covers the switch to a full-screen ad with the `Loading` clip and a black
// transition rectangle, and draws the strips behind a banner. Screens wait for its events.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Shape.h"
#include "engine/events/EventSource.h"
#include "engine/time/Clock.h"
#include "game/ads/AdsSdk.h"
#include "game/privacy/ConsentRecord.h"

namespace nimbleton {

class AdMobController : public engine::EventSource, public std::enable_shared_from_this<AdMobController> {
public:
    static constexpr const char* DESTROY_BANNER = "DESTROY_BANNER";
    static constexpr const char* FAILED_LOAD = "FAILED_LOAD";
    static constexpr const char* SCREEN_DISMISSED = "SCREEN_DISMISSED";
    static constexpr const char* LEAVE_APPLICATION = "LEAVE_APPLICATION";
    static constexpr const char* TIMER_ENDED = "TIMER_ENDED";
    static constexpr const char* SCREEN_PRESENTED = "SCREEN_PRESENTED";
    static constexpr const char* REWARDED_OPENED = "REWARDED_OPENED";
    static constexpr const char* REWARDED_STARTED = "REWARDED_STARTED";
    static constexpr const char* REWARDED_REWARDED = "REWARDED_REWARDED";
    static constexpr const char* REWARDED_CLOSED = "REWARDED_CLOSED";

    static constexpr int ACTIVATE_TIME_DELAY = 7000;
    static constexpr int ACTIVATE_TIME_DELAY_REWARD = 2000;
    static constexpr int SUB_BANNER_SPACE = 16;
    static constexpr int ACCENT_STRIP_HEIGHT = 8;
    static constexpr uint32_t BACKING_STRIP_COLOR = 0x000000;
    static constexpr uint32_t ACCENT_STRIP_COLOR = 0xF4DE28;
    static constexpr double LOADING_SECONDS = 3;
    static constexpr double TRANSITION_DELAY_MS = 900;
    static constexpr double TRANSITION_FADE_MS = 100;
    static constexpr const char* DEFAULT_CONTENT_RATING = "T";

    // Arguments in the order the shell passes them; stageWidth, stageHeight and isChildDirected
    // are accepted and not read (the size comes from the screen, child tagging from the boot gate).
    explicit AdMobController(std::shared_ptr<engine::DisplayObjectContainer> screen,
                             std::string androidBannerId = "", std::string androidInterstitialId = "",
                             std::string iosBannerId = "", std::string iosInterstitialId = "",
                             int stageWidth = 700, int stageHeight = 500, bool isChildDirected = false,
                             bool testEnabled = false, bool preloadInterstital = true,
                             std::string ios_app_id = "", std::string androidRewardId = "",
                             std::string iosRewardId = "");
    ~AdMobController() override;
    AdMobController(const AdMobController&) = delete;
    AdMobController& operator=(const AdMobController&) = delete;

    // Interstitials counted in this run, and their limit (one value per run, for all controllers).
    static engine::RunValue<int> interstialShowedUp;
    static engine::RunValue<int> interstialShowedUpMax;
    // True once any controller has been made in this run.
    static bool isInit();
    // The consent that requests follow, read afresh for every request.
    static Consent consent();

    bool isSupported() const;
    void showInterstitialAd(bool displayLoadMc = false);
    void loadInterstitialAd(bool autoDisplay = true, int maxDelaySecond = 0, bool preload = false);
    bool isInterstitialReady();
    void showRewardAd();
    bool didReceiveReward() const { return rewardReceived_; }
    void showAdTop() { showBanner(BannerView::Vertical::Top); }
    void showAdBottom() { showBanner(BannerView::Vertical::Bottom); }
    void refreshAd();
    void setVisibility(bool visibility);
    void toggleAdVisibility();
    void destroyAd();
    void timerHandlerEndDestroyBannerStart(int destroyAdDelayMilliSecond = 0);
    void setPreloadInterstitial(bool value) { preload_ = value; }
    bool isTablet() const;
    double getScreenInche() const;

    // Ads may be requested and shown (false while the app is in the background or exiting).
    bool showAds = true;
    bool deactivateMode = false;

    bool bannerVisible() const { return bannerVisible_; }
    const std::string& bannerPosition() const { return bannerPosition_; }
    const std::string& contentRating() const { return contentRating_; }
    const std::string& interstitialUnitId() const { return interstitialId_; }
    const std::string& bannerUnitId() const { return bannerId_; }
    const std::string& rewardedUnitId() const { return rewardId_; }
    bool initialised() const { return initialised_; }
    double progress() const { return progress_; }
    int framesCounted() const { return framesCounted_; }
    const std::shared_ptr<engine::DisplayObjectContainer>& loadingClip() const { return loading_; }
    const std::shared_ptr<engine::DisplayObject>& transitionRect() const { return transition_; }
    const std::shared_ptr<engine::Shape>& backingStrip() const { return backing_; }
    const std::shared_ptr<engine::Shape>& accentStrip() const { return accent_; }
    bool timerRunning() const { return timer_ && timer_->running(); }

private:
    static engine::RunValue<bool> controllerMade;
    std::weak_ptr<engine::DisplayObjectContainer> screen_;
    std::shared_ptr<AdsSdk> sdk_;
    std::string bannerId_, interstitialId_, rewardId_, iosAppId_;
    bool preload_ = true;
    bool initialised_ = false;
    bool bannerVisible_ = true;
    bool rewardReceived_ = false;
    std::string bannerPosition_;
    std::string contentRating_ = DEFAULT_CONTENT_RATING;
    double lastActivation_ = 0;

    std::shared_ptr<InterstitialAd> interstitial_;
    std::shared_ptr<RewardedVideoAd> rewarded_;
    std::shared_ptr<BannerView> banner_;
    engine::Subscription consentWait_, interstitialReports_, rewardedReports_, bannerReports_;
    engine::Subscriptions lifecycle_;

    engine::TimerPtr timer_;
    engine::Subscriptions timerHandlers_;

    std::shared_ptr<engine::DisplayObjectContainer> loading_;
    int framesCounted_ = 0;
    double progress_ = 0;
    engine::Subscription loadingStep_;
    engine::Subscription loadingDelay_, loadingFade_, rectDelay_, rectFade_;
    std::shared_ptr<engine::DisplayObject> transition_;
    std::shared_ptr<engine::Shape> backing_, accent_;
    bool clipCovering_ = false, rectCovering_ = false;
    std::vector<std::weak_ptr<engine::DisplayObject>> occluded_;

    void initialise();
    AdRequest buildRequest();
    bool showTest() const;
    bool showNow();
    void loadingStep();
    void loadingFailurePath();
    void fadeLoadingThenClose(bool logTweening);
    void closeStep();
    void fadeTransitionRect();
    void takeLoadingOff();
    void updateOcclusion();
    void onInterstitialClosed();
    void onInterstitialFailed(int code);
    void onInterstitialOpened();
    void preloadNext();
    void loadNextReward();
    void showBanner(BannerView::Vertical where);
    void buildStrips();
    void takeStripsOff();
    bool applyVisibility(bool visibility);
    void startTimer(double delayMs, int repeat);
    void stopTimedWait();
    double screenWidth() const;
    double screenHeight() const;
    void dispatch(const char* type) { dispatchEvent(type); }
};

}  // namespace nimbleton
