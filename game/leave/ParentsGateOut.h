#pragma once
// The grown-ups' check before every link that leaves the app (store pages, the maker's site, the
// privacy links, the rate dialog's store button): a sum to answer on one of six buttons, in the look of the
// consent popups' parents' task. The action runs only after the right answer; a wrong answer, the close
// button, the back key or the give-up time ends the check and runs nothing.
//
// The build setting NIMBLETON_PARENTS_GATE_OUT (on by default) turns the check off for a host that
// has its own; the action then runs at once.
#include <functional>
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"

namespace nimbleton {

class ParentsGateOut {
public:
    static constexpr int GIVE_UP_MS = 10000;
    static constexpr int ANSWERS = 6;

    // Shows the check on top of the app (one at a time: a second ask replaces the first, which then
    // counts as failed) and runs onPass after the right answer.
    static void ask(std::function<void()> onPass);
    // Makes this check the run's link-out gate (engine::Run::linkOut), which the engine's text links
    // and the rating SDK's store page go through. The app does it at start.
    static void installLinkOutGate();
    // Whether links out are checked in this run (the build setting; tests may switch it).
    static bool enabled();
    static void setEnabled(bool on);
    // The check on screen, or nullptr.
    static ParentsGateOut* current();

    ParentsGateOut(std::function<void()> onPass);
    ~ParentsGateOut();
    ParentsGateOut(const ParentsGateOut&) = delete;
    ParentsGateOut& operator=(const ParentsGateOut&) = delete;

    int result() const { return result_; }
    const engine::MovieClipPtr& clip() const { return clip_; }
    // The answer button that shows the given number, or nullptr.
    engine::DisplayObjectPtr buttonFor(int number) const;
    engine::DisplayObjectPtr closeButton() const;

    void answer(int number);
    void fail();

private:
    void makeTask();
    void end(bool passed);

    std::function<void()> onPass_;
    engine::MovieClipPtr clip_;
    int result_ = 0;
    int numbers_[ANSWERS] = {};
    double started_ = 0;
    engine::Subscriptions subs_;
};

}  // namespace nimbleton
