#include "game/code/InterstitialWait.h"

#include "engine/core/Log.h"
#include "game/ads/AdMobController.h"

namespace nimbleton {

namespace {
const char* const kAnswerKey = "interstitial.answer";
const char* const kBackKey = "interstitial.foreground";
}  // namespace

void InterstitialWait::start(const std::shared_ptr<AdMobController>& ad) {
    if (!ad) return;
    ad_ = ad;
    waiting_ = true;
    auto handler = [this](engine::Event&) { end(); };
    ad->addEventListener(AdMobController::SCREEN_DISMISSED, {owner_, kAnswerKey}, handler);
    ad->addEventListener(AdMobController::FAILED_LOAD, {owner_, kAnswerKey}, handler);
    app_ = engine::App::current();
    bool background = app_ && app_->inBackground();
    if (background) {
        app_->addEventListener(engine::Event::ACTIVATE, {owner_, kBackKey}, [this](engine::Event&) {
            engine::log("[shell] no answer to the interstitial asked for in the background: going on");
            end();
        });
    }
    ad->showInterstitialAd(true);
}

void InterstitialWait::unsubscribe() {
    if (auto ad = ad_.lock()) {
        ad->removeEventListener(AdMobController::SCREEN_DISMISSED, {owner_, kAnswerKey});
        ad->removeEventListener(AdMobController::FAILED_LOAD, {owner_, kAnswerKey});
    }
    if (app_ && engine::App::current() == app_)
        app_->removeEventListener(engine::Event::ACTIVATE, {owner_, kBackKey});
    app_ = nullptr;
}

void InterstitialWait::end() {
    if (!waiting_) return;
    waiting_ = false;
    // The handler may drop the screen that owns this wait: keep the callback alive while it runs.
    auto fn = onEnd_;
    fn();
}

}  // namespace nimbleton
