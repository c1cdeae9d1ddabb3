#pragma once
// The app's gateway to the ad network: interstitials for the cover and the loading screen, the
// banner's visibility, and the events the screens wait for. This first version knows only what the
// shell and the screens ask of it; where no ads SDK is installed (the desktop) it reports itself
// unsupported and stays inert, and every call is still safe.
#include <functional>
#include <memory>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/events/EventSource.h"

namespace engine {
class App;
}

namespace nimbleton {

class AdMobController : public engine::EventSource, public std::enable_shared_from_this<AdMobController> {
public:
    // What the controller needs of the ads SDK so far. None is installed on the desktop; tests
    // install a simulated one.
    class Sdk {
    public:
        virtual ~Sdk() = default;
        virtual bool isSupported() const = 0;
        // Shows an interstitial and reports, later or at once, done(true) when the user closed it
        // and done(false) when none could be shown.
        virtual void showInterstitial(std::function<void(bool closed)> done) = 0;
    };
    // nullptr: no SDK (unsupported).
    static void installSdk(std::shared_ptr<Sdk> sdk);
    static std::shared_ptr<Sdk> installedSdk();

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

    // Interstitials counted in this run, and their limit.
    static int interstialShowedUp;
    static int interstialShowedUpMax;
    // True once any controller has been made in this run.
    static bool isInit();
    static void resetForNewRun();

    bool isSupported() const;
    // Shows an interstitial (the loading clip comes with the full controller). The answer is
    // SCREEN_DISMISSED or FAILED_LOAD; while the app is in the background nothing happens.
    void showInterstitialAd(bool displayLoadMc = false);
    void setVisibility(bool visibility);
    void toggleAdVisibility() { setVisibility(!bannerVisible_); }
    void destroyAd();

    // Ads may be requested and shown (false while the app is in the background or exiting).
    bool showAds = true;
    bool deactivateMode = false;
    bool bannerVisible() const { return bannerVisible_; }
    const std::string& interstitialUnitId() const { return interstitialId_; }

private:
    std::weak_ptr<engine::DisplayObjectContainer> screen_;
    std::shared_ptr<Sdk> sdk_;
    std::string interstitialId_;
    bool bannerVisible_ = true;
    bool initialised_ = false;
    bool waitingForConsent_ = false;
    engine::App* app_ = nullptr;
    std::string bannerPosition_;
    void initialise();
};

}  // namespace nimbleton
