#pragma once
// The wait of the cover and the loading screen for an interstitial: one handler on
// "SCREEN_DISMISSED" and "FAILED_LOAD", whichever comes first ends it. The controller answers
// nothing to a request made while the app is in the background, so a wait that began there ends
// as after "FAILED_LOAD" when the app comes back.
#include <functional>
#include <memory>

#include "engine/core/App.h"
#include "engine/core/Subscription.h"

namespace nimbleton {

class AdMobController;

class InterstitialWait {
public:
    // onEnd runs once, at the first answer.
    explicit InterstitialWait(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
    InterstitialWait(const InterstitialWait&) = delete;
    InterstitialWait& operator=(const InterstitialWait&) = delete;

    // Subscribes and asks the controller for an interstitial with its loading clip.
    void start(const std::shared_ptr<AdMobController>& ad);
    // Drops both subscriptions (and the foreground watch).
    void unsubscribe();
    bool waiting() const { return waiting_; }

private:
    std::function<void()> onEnd_;
    engine::Subscriptions subs_;
    bool waiting_ = false;
    void end();
};

}  // namespace nimbleton
