/*
 * Puts an addition task in front of links out of the app and runs the waiting callback when the
 * right answer is pressed. ask() makes the gate, whose constructor draws the task, hooks up the
 * buttons and starts the countdown. Wrong answers, the close button, the back key, leaving the app
 * and running out of time all arrive in end() as not passed. The run's state owns the one live
 * gate; end() moves it aside there and frees it on a later clock call, so its callbacks can
 * finish.
 */
#include "game/leave/ParentsGateOut.h"

#include <cmath>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"
#include "game/code/Press.h"
#include "game/code/main.h"

#ifndef NIMBLETON_PARENTS_GATE_OUT
// The build may define this as 0 to start with the check off; setEnabled() still changes it while
// running.
#define NIMBLETON_PARENTS_GATE_OUT 1
#endif

namespace nimbleton {

namespace {

struct GateState {
    bool enabled = NIMBLETON_PARENTS_GATE_OUT != 0;
    std::unique_ptr<ParentsGateOut> gate;
    // A gate that ended inside one of its own callbacks is released at the next frame.
    std::unique_ptr<ParentsGateOut> ended;
    engine::Subscription release;
};

GateState& gs() { return engine::run().state<GateState>(); }

// Gives from up to from + span - 1: draw(11, 39) covers 11 to 49, and a random 0.5 gives 11 +
// floor(19.5) = 30.
int draw(int from, int span) { return from + int(std::floor(main::random01() * span)); }

}  // namespace

void ParentsGateOut::installLinkOutGate() {
    engine::run().installLinkOutGate([](std::function<void()> onPass) { ask(std::move(onPass)); });
}

bool ParentsGateOut::enabled() { return gs().enabled; }
void ParentsGateOut::setEnabled(bool on) { gs().enabled = on; }
ParentsGateOut* ParentsGateOut::current() { return gs().gate.get(); }

void ParentsGateOut::ask(std::function<void()> onPass) {
    if (!onPass) return;
    if (!enabled()) {
        onPass();
        return;
    }
    // An earlier check ends as not passed, and its callback is dropped.
    if (auto* old = current()) old->end(false);
    // Until this assignment end() ignores the new gate, since it acts just on the one stored here.
    gs().gate = std::make_unique<ParentsGateOut>(std::move(onPass));
}

ParentsGateOut::ParentsGateOut(std::function<void()> onPass) : onPass_(std::move(onPass)) {
    clip_ = engine::run().library().createAs<engine::MovieClip>("ParentsGateOutMc");
    if (!clip_) {
        engine::log("[gate] the art \"ParentsGateOutMc\" is not in the library");
        clip_ = std::make_shared<engine::MovieClip>();
    }
    clip_->name = "parentsGateOut";
    clip_->stop();
    clip_->x = (engine::Stage::DESIGN_WIDTH - 860) / 2;
    clip_->y = (engine::Stage::DESIGN_HEIGHT - 560) / 2;
    makeTask();

    // The dim catches presses meant for what lies under the check.
    subs_ += press::on(clip_, [](engine::Event& e) { e.stopPropagation(); });
    if (auto close = closeButton())
        subs_ += press::on(close, [this](engine::Event& e) {
            e.stopPropagation();
            fail();
        });
    for (int i = 0; i < ANSWERS; ++i) {
        auto task = clip_->child<engine::DisplayObjectContainer>("task");
        auto b = task ? task->child<engine::DisplayObject>("b" + std::to_string(i)) : nullptr;
        if (!b) continue;
        subs_ += press::on(b, [this, i](engine::Event& e) {
            e.stopPropagation();
            answer(numbers_[i]);
        });
    }
    auto* app = engine::App::current();
    if (app) {
        app->stage().addChild(clip_);
        // Ahead of the promotion client (100) and the leave overlay: the back key closes the check only.
        subs_ += app->stage().listen(
            engine::KeyboardEvent::KEY_DOWN,
            [this](engine::Event& e) {
                auto* key = dynamic_cast<engine::KeyboardEvent*>(&e);
                if (!key || key->keyCode != engine::Keys::BACK) return;
                e.preventDefault();
                e.stopImmediatePropagation();
                fail();
            },
            200);
        // Leaving the app while the check is up counts as giving up.
        subs_ += app->listen(engine::Event::DEACTIVATE, [this](engine::Event&) { fail(); }, 150);
    }
    started_ = engine::run().clock().nowMs();
    subs_ += engine::run().clock().tick([this] {
        // Falls from 1 to 0 over GIVE_UP_MS and scales the bar; halfway it is 0.5. A late tick can
        // push it below 0, hence the max.
        const double left = 1 - (engine::run().clock().nowMs() - started_) / GIVE_UP_MS;
        if (auto bar = clip_->child<engine::DisplayObject>("bar")) bar->scaleX = std::max(0.0, left);
        if (left <= 0) fail();
    });
}

ParentsGateOut::~ParentsGateOut() {
    subs_.clear();
    if (clip_) clip_->removeFromParent();
}

void ParentsGateOut::makeTask() {
    const int a = draw(11, 39), b = draw(11, 39);
    // From 22 to 98, since each part is 11 to 49.
    result_ = a + b;
    auto task = clip_->child<engine::DisplayObjectContainer>("task");
    if (!task) return;
    if (auto t = task->child<engine::TextField>("txt_task")) t->setText(std::to_string(a) + " + " + std::to_string(b) + " = ?");
    if (auto t = task->child<engine::TextField>("txt_X")) t->setText("");
    if (auto t = task->child<engine::TextField>("txt_wrong")) t->visible = false;
    const int right = draw(0, ANSWERS);
    for (int i = 0; i < ANSWERS; ++i) {
        int n = result_;
        // Wrong answers near the right one, all different from it and from each other.
        while (i != right) {
            // An offset from -12 to 12: for a sum of 60 a candidate lies in 48 to 72. The sum
            // itself is refused, so the slot chosen as right is the one that holds it.
            n = result_ + draw(-12, 25);
            bool taken = n == result_ || n < 0;
            for (int j = 0; j < i && !taken; ++j) taken = numbers_[j] == n;
            if (!taken) break;
        }
        numbers_[i] = n;
        auto b = task->child<engine::DisplayObjectContainer>("b" + std::to_string(i));
        if (auto t = b ? b->child<engine::TextField>("txt") : nullptr) {
            t->setText(std::to_string(n));
            // Lets the press reach the button instead of its label.
            t->mouseEnabled = false;
        }
    }
}

// Null when the number is not among the answers or the art has no task.
engine::DisplayObjectPtr ParentsGateOut::buttonFor(int number) const {
    auto task = clip_->child<engine::DisplayObjectContainer>("task");
    for (int i = 0; task && i < ANSWERS; ++i)
        if (numbers_[i] == number) return task->child<engine::DisplayObject>("b" + std::to_string(i));
    return nullptr;
}

engine::DisplayObjectPtr ParentsGateOut::closeButton() const { return clip_->child<engine::DisplayObject>("closeBt"); }

void ParentsGateOut::answer(int number) { end(number == result_); }

void ParentsGateOut::fail() { end(false); }

void ParentsGateOut::end(bool passed) {
    auto& s = gs();
    // A gate already ended is no longer the stored one, so a second call does nothing and the
    // callback cannot run twice.
    if (s.gate.get() != this) return;
    engine::log(passed ? "[gate] passed" : "[gate] not passed");
    auto onPass = std::move(onPass_);
    subs_.clear();
    clip_->removeFromParent();
    // Why deferred: end() runs inside this gate's own press, key or tick callback.
    s.ended = std::move(s.gate);
    s.release = engine::run().clock().after(0, [] { gs().ended.reset(); });
    // Comes last, with the stored gate already empty, so the callback may ask() again.
    if (passed && onPass) onPass();
}

}  // namespace nimbleton
