#include "game/ads/AdMobController.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/device/DeviceInfo.h"
#include "game/boot/BootUp.h"

namespace nimbleton {

namespace {
std::shared_ptr<AdMobController::Sdk>& sdkSlot() {
    static std::shared_ptr<AdMobController::Sdk> s;
    return s;
}
bool& initialisedFlag() {
    static bool b = false;
    return b;
}
void adLog(const std::string& s) { engine::log("[AdMob] " + s); }
// The network's documented test unit for interstitials, by platform.
const char* const kTestInterstitialAndroid = "ca-app-pub-3940256099942544/1033173712";
const char* const kTestInterstitialIos = "ca-app-pub-3940256099942544/4411468910";
}  // namespace

int AdMobController::interstialShowedUp = 0;
int AdMobController::interstialShowedUpMax = 8;

void AdMobController::installSdk(std::shared_ptr<Sdk> sdk) { sdkSlot() = std::move(sdk); }
std::shared_ptr<AdMobController::Sdk> AdMobController::installedSdk() { return sdkSlot(); }
bool AdMobController::isInit() { return initialisedFlag(); }

void AdMobController::resetForNewRun() {
    interstialShowedUp = 0;
    initialisedFlag() = false;
}

AdMobController::AdMobController(std::shared_ptr<engine::DisplayObjectContainer> screen,
                                 std::string androidBannerId, std::string androidInterstitialId,
                                 std::string iosBannerId, std::string iosInterstitialId, int, int, bool,
                                 bool testEnabled, bool, std::string, std::string, std::string)
    : screen_(screen), sdk_(sdkSlot()) {
    initialisedFlag() = true;
    bool ios = engine::DeviceInfo::shared().manufacturer().find("iOS") != std::string::npos;
    if (testEnabled)
        interstitialId_ = ios ? kTestInterstitialIos : kTestInterstitialAndroid;
    else
        interstitialId_ = ios ? iosInterstitialId : androidInterstitialId;
    if (!isSupported()) {
        adLog("AdMob is not supported on this platform.");
        return;
    }
    // No request goes out before consent is settled; the gate exists before the controller.
    if (BootUp::exists() && !BootUp::instance().isInit()) {
        waitingForConsent_ = true;
        BootUp::instance().addEventListener(BootUp::CONSENT_ACQUIRE, {this, "AdMob.consent"},
                                            [this](engine::Event&) { initialise(); });
    } else {
        initialise();
    }
}

AdMobController::~AdMobController() {
    if (waitingForConsent_ && BootUp::exists()) BootUp::instance().removeListenersOf(this);
    if (app_ && engine::App::current() == app_) app_->removeListenersOf(this);
}

void AdMobController::initialise() {
    if (initialised_) return;
    initialised_ = true;
    if (waitingForConsent_ && BootUp::exists()) {
        waitingForConsent_ = false;
        BootUp::instance().removeEventListener(BootUp::CONSENT_ACQUIRE, {this, "AdMob.consent"});
    }
    bool iba = BootUp::exists() && BootUp::instance().isIBA();
    adLog(std::string("consent acquired with IBA value : ") + (iba ? "true" : "false"));
    adLog("Init AdMob...");
    app_ = engine::App::current();
    if (!app_) return;
    app_->addEventListener(engine::Event::DEACTIVATE, {this, "AdMob.deactivate"}, [this](engine::Event&) {
        adLog("onDeactivate AdMob");
        showAds = false;
        deactivateMode = true;
    });
    app_->addEventListener(engine::Event::EXITING, {this, "AdMob.exiting"}, [this](engine::Event&) {
        adLog("onExiting AdMob");
        showAds = false;
    });
    app_->addEventListener(engine::Event::ACTIVATE, {this, "AdMob.activate"}, [this](engine::Event&) {
        adLog("onActivate AdMob");
        showAds = true;
        deactivateMode = false;
    });
}

bool AdMobController::isSupported() const { return sdk_ && sdk_->isSupported(); }

void AdMobController::showInterstitialAd(bool) {
    if (!showAds) return;
    if (!isSupported()) {
        adLog("Interstitials not supported");
        dispatchEvent(FAILED_LOAD);
        return;
    }
    adLog("pending interstitial showed!");
    destroyAd();
    if (!initialised_ || interstialShowedUp >= interstialShowedUpMax) {
        adLog("interstitial not ready or loadinterstitial was set autodisplay to true");
        dispatchEvent(FAILED_LOAD);
        return;
    }
    std::weak_ptr<AdMobController> weak = weak_from_this();
    sdk_->showInterstitial([weak](bool closed) {
        auto self = weak.lock();
        if (!self) return;
        if (closed) {
            ++interstialShowedUp;
            adLog("Interstitial Closed.");
            self->dispatchEvent(SCREEN_DISMISSED);
        } else {
            adLog("interstitial not ready or loadinterstitial was set autodisplay to true");
            self->dispatchEvent(FAILED_LOAD);
        }
    });
}

void AdMobController::setVisibility(bool visibility) {
    bannerVisible_ = visibility;
    if (!isSupported()) return;
    adLog("Toggle visibility.");
    // This app has no banner unit, so there is never a banner view to show or hide.
    adLog("cant change visibility - do you have an ad loaded?");
}

void AdMobController::destroyAd() {
    if (!isSupported()) return;
    adLog("Destroying ad.**");
    bannerPosition_.clear();
    dispatchEvent(DESTROY_BANNER);
    adLog("->ad destroyed");
}

}  // namespace nimbleton
