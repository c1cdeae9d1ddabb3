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
class main;

class InterstitialWait {
public:
    // onEnd runs once, at the first answer.
    explicit InterstitialWait(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
    InterstitialWait(const InterstitialWait&) = delete;
    InterstitialWait& operator=(const InterstitialWait&) = delete;

    // Subscribes and asks the controller for an interstitial with its loading clip.
    void start(const std::shared_ptr<AdMobController>& ad);
    // The shell's side of a wait, shared by the cover and the loading screen: the music stops, the
    // shell holds back the resume panel, and the interstitial is asked for.
    void begin(main& shell);
    // After an answer: where the wait was heard, the shell lets go and the music comes back.
    void finish(main* shell);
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
