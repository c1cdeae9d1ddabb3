/*
 * Plays the part of an ad network inside the game. The ad objects hold the SDK weakly and read its
 * config as they run. A load goes through scheduleLoad(), which records the request, waits on the
 * run's clock and asks nextLoadFills() for the outcome. A full-screen show() uses up the loaded
 * state, puts a library clip on the stage and hands its close and follow actions to the SDK, where
 * closeAd() and followAd() call them. The SDK must be owned by a shared_ptr before it creates ads,
 * because weak_from_this() otherwise gives them an empty link and their loads return false.
 */
#include "game/ads/SimulatedAdsSdk.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"

namespace nimbleton {

namespace {

void simLog(const std::string& s) { engine::log("[ads-sim] " + s); }

std::shared_ptr<engine::DisplayObjectContainer> topOfTree() {
    auto* app = engine::App::current();
    return app ? std::static_pointer_cast<engine::DisplayObjectContainer>(app->stagePtr()) : nullptr;
}

// The drawn test ad of that symbol, full screen on top of everything; nullptr without a window.
std::shared_ptr<engine::DisplayObjectContainer> addFullScreen(const std::string& symbol) {
    auto top = topOfTree();
    auto& lib = engine::run().library();
    if (!top || !lib.hasSymbol(symbol)) return nullptr;
    auto ad = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(lib.create(symbol));
    if (!ad) return nullptr;
    ad->name = "testAdMc";
    top->addChild(ad);
    return ad;
}

// A missing clip or child gives an empty subscription, so show() can pass a null view when nothing
// could be drawn.
engine::Subscription onPress(const std::shared_ptr<engine::DisplayObjectContainer>& clip,
                             const std::string& path, std::function<void()> fn) {
    auto target = clip ? clip->findPath(path) : nullptr;
    if (!target) return {};
    if (auto* s = dynamic_cast<engine::Sprite*>(target.get())) s->buttonMode = true;
    return target->listen(engine::MouseEvent::MOUSE_DOWN, [fn = std::move(fn)](engine::Event&) { fn(); });
}

// A load as the network takes it: the request is recorded and, unless the call itself fails,
// answered after the configured delay with the fill or the error the SDK's plan gives, if the SDK
// still lives then. `pending` holds the answer; dropping it cancels the answer.
bool scheduleLoad(const std::weak_ptr<SimulatedAdsSdk>& weak, const char* kind, const std::string& unit,
                  const AdRequest& request, engine::Subscription& pending,
                  std::function<void(SimulatedAdsSdk& sdk, bool filled, int code)> answer) {
    auto sdk = weak.lock();
    if (!sdk) return false;
    // Recorded before the failure check, so a call that fails at once still appears in `requests`.
    // Such a call takes no entry from loadErrors.
    sdk->record(kind, unit, request);
    if (sdk->config.loadCallFails) return false;
    pending = engine::run().clock().after(sdk->config.loadDelayMs, [weak, answer = std::move(answer)] {
        auto s = weak.lock();
        if (!s) return;
        int code = 0;
        // The plan is read when the answer falls due, not when load() was called, so a config
        // changed during the delay still decides this load.
        bool filled = s->nextLoadFills(code);
        answer(*s, filled, code);
    });
    return true;
}

// A full-screen ad's answer: loaded, or failed with the code.
void answerFullScreen(bool filled, int code, bool& loaded, const AdReports& r) {
    if (filled) {
        // Set before the report, so a handler may call show() straight away. A failed load leaves
        // the flag as it was: an ad loaded earlier stays loaded.
        loaded = true;
        if (r.loaded) r.loaded();
    } else if (r.failedToLoad) {
        r.failedToLoad(code);
    }
}

class SimInterstitial final : public InterstitialAd {
public:
    explicit SimInterstitial(std::weak_ptr<SimulatedAdsSdk> sdk) : sdk_(std::move(sdk)) {}
    // The actions given to the SDK capture a raw `this`; takeOff() clears them there, so none can
    // run on a destroyed ad.
    ~SimInterstitial() override { takeOff(); }

    void setAdUnitId(const std::string& id) override { unit_ = id; }
    bool load(const AdRequest& request) override {
        return scheduleLoad(sdk_, "interstitial", unit_, request, pending_,
                            [this](SimulatedAdsSdk&, bool filled, int code) {
                                answerFullScreen(filled, code, loaded_, reports());
                            });
    }
    bool isLoaded() const override { return loaded_; }
    // Drops the waiting answer first, so the load is not reported a second time when its delay
    // ends. An ad that had already loaded is lost too.
    void failNow(int code) {
        pending_.reset();
        loaded_ = false;
        if (auto r = reports(); r.failedToLoad) r.failedToLoad(code);
    }
    bool show() override {
        auto sdk = sdk_.lock();
        // A view still up blocks a second show even if another ad has loaded meanwhile. These
        // refusals come before loaded_ is cleared, so after showFails the same ad can be tried
        // again without a new load.
        if (!sdk || !loaded_ || sdk->config.showFails || view_) return false;
        loaded_ = false;
        ++sdk->shows;
        simLog("showing the test interstitial");
        if (auto r = reports(); r.opened) r.opened();
        // Drawn after the opened report, so the ad lies above whatever the app puts up for it.
        view_ = addFullScreen("AdsTestInterstitial");
        onView_ += onPress(view_, "closeBt", [this] { close(); });
        onView_ += onPress(view_, "adBt", [this] { follow(); });
        if (sdk->config.autoCloseMs > 0)
            onView_ += engine::run().clock().after(sdk->config.autoCloseMs, [this] { close(); });
        sdk->setOnScreen(
            view_, [this] { close(); }, [this] { follow(); });
        return true;
    }

private:
    std::weak_ptr<SimulatedAdsSdk> sdk_;
    std::string unit_;
    bool loaded_ = false;
    engine::Subscription pending_;
    engine::Subscriptions onView_;
    std::shared_ptr<engine::DisplayObjectContainer> view_;

    void takeOff() {
        onView_.clear();
        if (auto sdk = sdk_.lock()) sdk->clearOnScreen(view_.get());
        if (view_) view_->removeFromParent();
        view_ = nullptr;
    }
    // The close button, the auto-close timer and closeAd() all end here, and the check on view_
    // lets only the first of them report. The view goes before the report, so a handler may show
    // the next loaded ad at once.
    void close() {
        if (!view_) return;
        takeOff();
        if (auto r = reports(); r.closed) r.closed();
    }
    void follow() {
        if (auto r = reports(); r.leftApplication) r.leftApplication();
    }
};

// The close button is hidden until the reward is granted, but the SDK's closeAd() reaches close()
// at any moment. Closing early that way sends `closed` without `rewarded`.
class SimRewarded final : public RewardedVideoAd {
public:
    explicit SimRewarded(std::weak_ptr<SimulatedAdsSdk> sdk) : sdk_(std::move(sdk)) {}
    ~SimRewarded() override { takeOff(); }

    bool load(const std::string& unitId, const AdRequest& request) override {
        return scheduleLoad(sdk_, "rewarded", unitId, request, pending_,
                            [this](SimulatedAdsSdk&, bool filled, int code) {
                                answerFullScreen(filled, code, loaded_, reports());
                            });
    }
    bool isLoaded() const override { return loaded_; }
    bool show() override {
        auto sdk = sdk_.lock();
        if (!sdk || !loaded_ || sdk->config.showFails || view_) return false;
        loaded_ = false;
        ++sdk->shows;
        if (auto r = reports(); r.opened) r.opened();
        view_ = addFullScreen("AdsTestRewarded");
        if (auto close = view_ ? view_->getChildByName("closeBt") : nullptr) close->visible = false;
        onView_ += onPress(view_, "closeBt", [this] { close(); });
        onView_ += onPress(view_, "adBt", [this] {
            if (auto r = reports(); r.leftApplication) r.leftApplication();
        });
        sdk->setOnScreen(
            view_, [this] { close(); },
            [this] {
                if (auto r = reports(); r.leftApplication) r.leftApplication();
            });
        if (auto r = reports(); r.videoStarted) r.videoStarted();
        started_ = engine::run().clock().nowMs();
        // At least 1 ms, so that a videoMs of 0 does not divide by zero below. With 3000, a tick
        // 1500 ms after the start gives f = 0.5 and a half-filled bar.
        double length = std::max(1.0, sdk->config.videoMs);
        onView_ += engine::run().clock().tick([this, length] {
            double f = std::min(1.0, (engine::run().clock().nowMs() - started_) / length);
            if (auto bar = view_ ? view_->findPath("progress_bar.bar") : nullptr) bar->scaleX = f;
            // The tick goes on after the video's end until takeOff() clears it, so rewarded_ keeps
            // later ticks from granting again.
            if (f >= 1 && !rewarded_) grant();
        });
        return true;
    }

private:
    std::weak_ptr<SimulatedAdsSdk> sdk_;
    bool loaded_ = false, rewarded_ = false;
    double started_ = 0;
    engine::Subscription pending_;
    engine::Subscriptions onView_;
    std::shared_ptr<engine::DisplayObjectContainer> view_;

    // The auto-close delay counts from the grant, not from show(): with videoMs 3000 and
    // autoCloseMs 500 the ad closes about 3500 ms after the video began.
    void grant() {
        rewarded_ = true;
        auto sdk = sdk_.lock();
        if (auto close = view_ ? view_->getChildByName("closeBt") : nullptr) close->visible = true;
        if (auto r = reports(); r.rewarded && sdk)
            r.rewarded(sdk->config.rewardAmount, sdk->config.rewardType);
        if (sdk && sdk->config.autoCloseMs > 0)
            onView_ += engine::run().clock().after(sdk->config.autoCloseMs, [this] { close(); });
    }
    void takeOff() {
        onView_.clear();
        if (auto sdk = sdk_.lock()) sdk->clearOnScreen(view_.get());
        if (view_) view_->removeFromParent();
        view_ = nullptr;
    }
    void close() {
        if (!view_) return;
        takeOff();
        // Cleared for the next show of this object, whose tick would otherwise never grant.
        rewarded_ = false;
        if (auto r = reports(); r.closed) r.closed();
    }
};

// Keeps the wish to be visible (wantVisible_) apart from the view itself, so show() and hide()
// work before a fill. A width above 0 means that a fill has arrived; destroy() sets the size back
// to 0, and show() and hide() then return false until a new load is accepted.
class SimBanner final : public BannerView {
public:
    SimBanner(std::weak_ptr<SimulatedAdsSdk> sdk, std::string unit)
        : sdk_(std::move(sdk)), unit_(std::move(unit)) {}
    ~SimBanner() override { takeOff(); }

    bool load(const AdRequest& request) override {
        if (!scheduleLoad(sdk_, "banner", unit_, request, pending_,
                          [this](SimulatedAdsSdk& s, bool filled, int code) { answerLoad(s, filled, code); }))
            return false;
        destroyed_ = false;
        return true;
    }
    // May be called before there is a view: the side is kept and applied when ensureView() places
    // the strip.
    void setPlacement(Vertical v) override {
        vertical_ = v;
        place();
    }
    // A view shown before its ad arrives appears when the ad is loaded.
    bool show() override {
        if (destroyed_) return false;
        wantVisible_ = true;
        if (w_ > 0) ensureView();
        if (view_) view_->visible = true;
        return true;
    }
    bool hide() override {
        if (destroyed_) return false;
        wantVisible_ = false;
        if (view_) view_->visible = false;
        return true;
    }
    void destroy() override {
        destroyed_ = true;
        wantVisible_ = false;
        takeOff();
    }
    int widthPx() const override { return w_; }
    int heightPx() const override { return h_; }

private:
    std::weak_ptr<SimulatedAdsSdk> sdk_;
    std::string unit_;
    Vertical vertical_ = Vertical::Bottom;
    int w_ = 0, h_ = 0;
    bool destroyed_ = false, wantVisible_ = false;
    engine::Subscription pending_;
    std::shared_ptr<engine::DisplayObject> view_;

    // A failed load returns before anything changes, so a banner from an earlier fill keeps its
    // size and stays where it is.
    void answerLoad(SimulatedAdsSdk& s, bool filled, int code) {
        auto r = reports();
        if (!filled) {
            if (r.failedToLoad) r.failedToLoad(code);
            return;
        }
        auto& dev = engine::run().device();
        // A 0 in the config selects the device's size: the full width, and a height of 64 px on a
        // screen 768 px high. At 320 px the twelfth rounds to 27, so the minimum of 32 applies.
        w_ = s.config.bannerWidthPx > 0 ? s.config.bannerWidthPx : dev.screenWidthPx();
        // The smart size: a strip about a twelfth of the screen's height.
        h_ = s.config.bannerHeightPx > 0 ? s.config.bannerHeightPx
                                         : std::max(32, int(std::lround(dev.screenHeightPx() / 12.0)));
        if (wantVisible_) ensureView();
        // Needed besides the call in ensureView(), which returns early when a view exists: a later
        // fill may bring another size.
        place();
        // The size is already set, so a handler can lay out around heightPx(). The handler may
        // also add its own clips or call destroy(), hence the raise to the top afterwards and its
        // fresh check of view_.
        if (r.loaded) r.loaded();
        // A native banner lies above the app's drawing, strips included.
        if (auto top = topOfTree(); top && view_ && view_->parent()) top->addChild(view_);
    }
    // Dropping pending_ means that a banner destroyed during a load never reports the answer.
    void takeOff() {
        pending_.reset();
        if (view_) view_->removeFromParent();
        view_ = nullptr;
        w_ = h_ = 0;
    }
    // Without a stage or the symbol view_ stays null, yet the banner still loads and reports its
    // size.
    void ensureView() {
        if (view_) return;
        auto top = topOfTree();
        auto& lib = engine::run().library();
        if (!top || !lib.hasSymbol("AdsTestBanner")) return;
        view_ = lib.create("AdsTestBanner");
        if (!view_) return;
        view_->name = "testBannerMc";
        top->addChild(view_);
        place();
    }
    // The drawn strip is 1280 x 100 units; the banner's pixels map to the stretched design area.
    void place() {
        if (!view_ || w_ <= 0 || h_ <= 0) return;
        auto& dev = engine::run().device();
        // The axes scale separately. On a screen with as many pixels as the design area has units,
        // a 320 x 50 px banner gets scaleX 320 / 1280 = 0.25 and scaleY 50 / 100 = 0.5, centred
        // across.
        double sx = engine::Stage::DESIGN_WIDTH / std::max(1, dev.screenWidthPx());
        double sy = engine::Stage::DESIGN_HEIGHT / std::max(1, dev.screenHeightPx());
        double w = w_ * sx, h = h_ * sy;
        view_->scaleX = w / 1280.0;
        view_->scaleY = h / 100.0;
        view_->x = (engine::Stage::DESIGN_WIDTH - w) / 2;
        view_->y = vertical_ == Vertical::Top ? 0 : engine::Stage::DESIGN_HEIGHT - h;
    }
};

}  // namespace

SimulatedAdsSdk::SimulatedAdsSdk() : config(Config{}) {}

void SimulatedAdsSdk::initialise(const std::string& iosAppId) {
    ++initialisations;
    initialisedWith = iosAppId;
}

// Only the latest interstitial is remembered, and weakly, so the caller decides how long it lives.
std::shared_ptr<InterstitialAd> SimulatedAdsSdk::createInterstitial() {
    auto ad = std::make_shared<SimInterstitial>(weak_from_this());
    interstitial_ = ad;
    return ad;
}

bool SimulatedAdsSdk::failInterstitialLoad(int code) {
    // The downcast holds because createInterstitial() is the only place that sets interstitial_,
    // and it stores a SimInterstitial.
    auto ad = std::static_pointer_cast<SimInterstitial>(interstitial_.lock());
    if (!ad) return false;
    ad->failNow(code);
    return true;
}
std::shared_ptr<RewardedVideoAd> SimulatedAdsSdk::createRewardedVideo() {
    return std::make_shared<SimRewarded>(weak_from_this());
}
std::shared_ptr<BannerView> SimulatedAdsSdk::createSmartBanner(const std::string& unitId) {
    return std::make_shared<SimBanner>(weak_from_this(), unitId);
}

// Each answer uses up one entry of loadErrors. With {3, 0} the first load fails with 3, the second
// fills, and from the third on `fill` decides.
bool SimulatedAdsSdk::nextLoadFills(int& code) {
    if (!config.loadErrors.empty()) {
        code = config.loadErrors.front();
        config.loadErrors.erase(config.loadErrors.begin());
        return code == 0;
    }
    code = config.fill ? 0 : config.noFillCode;
    return config.fill;
}

void SimulatedAdsSdk::record(const std::string& kind, const std::string& unitId, const AdRequest& r) {
    requests.push_back({kind, unitId, r, engine::run().clock().nowMs()});
}

std::shared_ptr<engine::DisplayObject> SimulatedAdsSdk::adOnScreen() const { return onScreen_.lock(); }

void SimulatedAdsSdk::setOnScreen(std::shared_ptr<engine::DisplayObject> ad, std::function<void()> close,
                                  std::function<void()> follow) {
    onScreen_ = ad;
    close_ = std::move(close);
    follow_ = std::move(follow);
}

void SimulatedAdsSdk::clearOnScreen(const engine::DisplayObject* ad) {
    onScreen_.reset();
    close_ = nullptr;
    follow_ = nullptr;
}

bool SimulatedAdsSdk::closeAd() {
    if (!close_) return false;
    // Closing clears close_ through clearOnScreen() while the call is still running, so a copy is
    // called; otherwise the function would be destroyed during its own call.
    auto fn = close_;
    fn();
    return true;
}

bool SimulatedAdsSdk::followAd() {
    if (!follow_) return false;
    // Copied for the same reason: a leftApplication handler may close the ad. Following does not
    // take the ad down, so it can be followed again.
    auto fn = follow_;
    fn();
    return true;
}

}  // namespace nimbleton
