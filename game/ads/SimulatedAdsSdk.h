#pragma once
// A stand-in for the AdMob network that a person can watch and a test can steer. It is deterministic
// and runs on the frame clock: a load answers after `loadDelayMs` of clock time, a shown interstitial
// covers the window with a test ad drawn in the game's style (clearly marked "TEST AD") until its
// close button is pressed, a rewarded video plays for `videoMs` and then grants its reward, and a
// banner is a strip of the reported pixel size. Every request it receives is recorded with its flags.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObject.h"
#include "game/ads/AdsSdk.h"

namespace nimbleton {

class SimulatedAdsSdk final : public AdsSdk, public std::enable_shared_from_this<SimulatedAdsSdk> {
public:
    struct Config {
        bool supported = true;
        bool interstitials = true;
        bool rewardedVideos = true;
        // Clock time from a load call to its report.
        double loadDelayMs = 1000;
        // Error codes for the next loads, in order (0: a fill); past the list, `fill` decides.
        std::vector<int> loadErrors;
        bool fill = true;
        int noFillCode = 3;
        // The load call itself fails at once.
        bool loadCallFails = false;
        // show() finds nothing to show although an ad is loaded.
        bool showFails = false;
        // A shown ad closes by itself after this long (0: it waits for its close button).
        double autoCloseMs = 0;
        double videoMs = 3000;
        int rewardAmount = 10;
        std::string rewardType = "coins";
        // The banner's reported size in device pixels (0: the smart size for the device's screen).
        int bannerWidthPx = 0;
        int bannerHeightPx = 0;
    };

    struct Recorded {
        std::string kind;  // "interstitial", "rewarded", "banner"
        std::string unitId;
        AdRequest request;
        double atMs = 0;
    };

    SimulatedAdsSdk();
    explicit SimulatedAdsSdk(Config c) : config(std::move(c)) {}

    bool isSupported() const override { return config.supported; }
    bool isInterstitialSupported() const override { return config.interstitials; }
    bool isRewardedVideoSupported() const override { return config.rewardedVideos; }
    void initialise(const std::string& iosAppId) override;
    std::shared_ptr<InterstitialAd> createInterstitial() override;
    std::shared_ptr<RewardedVideoAd> createRewardedVideo() override;
    std::shared_ptr<BannerView> createSmartBanner(const std::string& unitId) override;

    Config config;
    std::vector<Recorded> requests;
    int initialisations = 0;
    std::string initialisedWith;
    int shows = 0;

    // The full-screen test ad on view, if any (nullptr without a window), and what its viewer can
    // do with it: close it, or follow it out of the app.
    std::shared_ptr<engine::DisplayObject> adOnScreen() const;
    bool adShowing() const { return static_cast<bool>(close_); }
    bool closeAd();
    bool followAd();
    // The network answers the latest interstitial's load with this error now (a load error that
    // arrives while the app waits).
    bool failInterstitialLoad(int code);

    // Used by the ad objects.
    bool nextLoadFills(int& code);
    void record(const std::string& kind, const std::string& unitId, const AdRequest& r);
    void setOnScreen(std::shared_ptr<engine::DisplayObject> ad, std::function<void()> close,
                     std::function<void()> follow);
    void clearOnScreen(const engine::DisplayObject* ad);

private:
    std::weak_ptr<engine::DisplayObject> onScreen_;
    std::function<void()> close_, follow_;
    std::weak_ptr<InterstitialAd> interstitial_;
};

}  // namespace nimbleton
