/*
 * Turns several possible answers to an interstitial request into one callback. start() arms the
 * wait and subscribes, and end() disarms it and runs the callback. The owner's callback then calls
 * finish(), which undoes what begin() did to the sound and the preloader flag.
 */
#include "game/code/InterstitialWait.h"

#include "engine/core/Log.h"
#include "game/ads/AdMobController.h"
#include "game/code/main.h"

namespace nimbleton {

void InterstitialWait::start(const std::shared_ptr<AdMobController>& ad) {
    if (!ad) return;
    subs_.clear();
    waiting_ = true;
    auto handler = [this](engine::Event&) { end(); };
    subs_ += ad->listen(AdMobController::SCREEN_DISMISSED, handler);
    subs_ += ad->listen(AdMobController::FAILED_LOAD, handler);
    auto* app = engine::App::current();
    if (app && app->inBackground()) {
        subs_ += app->listen(engine::Event::ACTIVATE, [this](engine::Event&) {
            engine::log("[shell] no answer to the interstitial asked for in the background: going on");
            end();
        });
    }
    // Asked for last, so that the handlers are already in place if an answer comes during this
    // call.
    ad->showInterstitialAd(true);
}

void InterstitialWait::begin(main& shell) {
    shell.activateSound(false);
    shell.preloaderActive = true;
    start(shell.adMob);
}

void InterstitialWait::finish(main* shell) {
    // This test must run before unsubscribe(), because it looks for the kind of listener that
    // start() added.
    if (!shell || !shell->adMob || !shell->adMob->isSupported() ||
        !shell->adMob->hasEventListener(AdMobController::SCREEN_DISMISSED))
        return;
    shell->preloaderActive = false;
    unsubscribe();
    shell->activateSound(true);
}

void InterstitialWait::unsubscribe() { subs_.clear(); }

void InterstitialWait::end() {
    if (!waiting_) return;
    waiting_ = false;
    // The handler may drop the screen that owns this wait: keep the callback alive while it runs.
    auto fn = onEnd_;
    fn();
}

}  // namespace nimbleton
