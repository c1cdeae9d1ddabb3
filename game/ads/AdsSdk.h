#pragma once
// The seam between the ad controller and an ads SDK for the AdMob network: support flags per kind,
// initialisation, the request builder, and the interstitial, rewarded-video and banner objects with
// their reports. The controller talks only to this interface. One SDK is installed per run: the
// build's default (unsupported on the desktop, or the simulated network when the build asks for it),
// or whatever a test installs. README.md beside this file says how it maps onto the mobile SDK.
//
// Reports arrive on the frame thread, from a timer, a frame tick or a press, never from another
// thread. A report may come inside a call (a load that fails at once reports nothing; it returns false).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"

namespace nimbleton {

// What one ad request carries.
struct AdRequest {
    std::string maxAdContentRating;
    bool tagForUnderAgeOfConsent = false;
    bool tagForChildDirectedTreatment = false;
    std::vector<std::string> testDevices;
};

// Builds an ad request the way the mobile SDK's builder does.
class AdRequestBuilder {
public:
    AdRequestBuilder& setMaxAdContentRating(std::string rating) {
        r_.maxAdContentRating = std::move(rating);
        return *this;
    }
    AdRequestBuilder& tagForUnderAgeOfConsent(bool on) {
        r_.tagForUnderAgeOfConsent = on;
        return *this;
    }
    AdRequestBuilder& tagForChildDirectedTreatment(bool on) {
        r_.tagForChildDirectedTreatment = on;
        return *this;
    }
    AdRequestBuilder& addTestDevice(std::string id) {
        r_.testDevices.push_back(std::move(id));
        return *this;
    }
    AdRequest build() const { return r_; }

private:
    AdRequest r_;
};

// The reports of a full-screen ad or a banner. Unset members are not called.
struct AdReports {
    std::function<void()> loaded;
    std::function<void(int code)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> leftApplication;
    // Rewarded videos only.
    std::function<void()> videoStarted;
    std::function<void(int amount, const std::string& type)> rewarded;
};

// One set of reports per ad object; the handle clears it.
class AdObject {
public:
    virtual ~AdObject() = default;
    engine::Subscription subscribe(AdReports reports);

protected:
    // Copies, so a report may drop the subscription (or the object's owner) while it runs.
    AdReports reports() const { return reports_; }

private:
    AdReports reports_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

class InterstitialAd : public AdObject {
public:
    virtual void setAdUnitId(const std::string& id) = 0;
    // False when the load call fails at once (no report follows); otherwise loaded or failedToLoad later.
    virtual bool load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // False when nothing could be shown; otherwise opened now, then closed or leftApplication.
    virtual bool show() = 0;
};

class RewardedVideoAd : public AdObject {
public:
    virtual bool load(const std::string& unitId, const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual bool show() = 0;
};

class BannerView : public AdObject {
public:
    enum class Vertical { Top, Bottom };
    virtual bool load(const AdRequest& request) = 0;
    // Centred horizontally at the top or bottom edge.
    virtual void setPlacement(Vertical v) = 0;
    // False when there is nothing to show or hide (a destroyed view).
    virtual bool show() = 0;
    virtual bool hide() = 0;
    virtual void destroy() = 0;
    // The loaded banner's size in device pixels (0 before it loads).
    virtual int widthPx() const = 0;
    virtual int heightPx() const = 0;
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    virtual bool isSupported() const = 0;
    virtual bool isInterstitialSupported() const = 0;
    virtual bool isRewardedVideoSupported() const = 0;
    // Starts the SDK for the AdMob network.
    virtual void initialise(const std::string& iosAppId) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial() = 0;
    virtual std::shared_ptr<RewardedVideoAd> createRewardedVideo() = 0;
    // A banner view of the network's smart size (full width, height by the screen).
    virtual std::shared_ptr<BannerView> createSmartBanner(const std::string& unitId) = 0;

    // The run's SDK: the one installed, else the build's default (made on first use).
    static std::shared_ptr<AdsSdk> current();
    // nullptr puts back the build's default.
    static void install(std::shared_ptr<AdsSdk> sdk);
    // The build's choice: "simulated" or "unsupported".
    static std::string buildDefault();
};

}  // namespace nimbleton
