#pragma once
// The wait of the cover and the loading screen for an interstitial: one handler on
// "SCREEN_DISMISSED" and "FAILED_LOAD", whichever comes first ends it. The controller answers
// nothing to a request made while the app is in the background, so a wait that began there ends
// as after "FAILED_LOAD" when the app comes back.
#include <functional>
#include <memory>

#include "engine/core/App.h"

namespace nimbleton {

class AdMobController;

class InterstitialWait {
public:
    // owner identifies the listeners; onEnd runs once, at the first answer.
    InterstitialWait(const void* owner, std::function<void()> onEnd)
        : owner_(owner), onEnd_(std::move(onEnd)) {}
    ~InterstitialWait() { unsubscribe(); }
    InterstitialWait(const InterstitialWait&) = delete;
    InterstitialWait& operator=(const InterstitialWait&) = delete;

    // Subscribes and asks the controller for an interstitial with its loading clip.
    void start(const std::shared_ptr<AdMobController>& ad);
    // Drops both subscriptions (and the foreground watch).
    void unsubscribe();
    bool waiting() const { return waiting_; }

private:
    const void* owner_;
    std::function<void()> onEnd_;
    std::weak_ptr<AdMobController> ad_;
    engine::App* app_ = nullptr;
    bool waiting_ = false;
    void end();
};

}  // namespace nimbleton
