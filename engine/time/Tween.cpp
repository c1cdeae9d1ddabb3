/*
 * Moves numeric values from their current reading to a goal over time, through getter and setter
 * closures kept in each tween. The factory functions stamp a tween with the clock's time and pass
 * it to add, which picks the live list, or the pending one during an update. updateAll steps the
 * live tweens, drops the dead and takes in the pending; its time must come from the same clock.
 */
#include "engine/time/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Run.h"
#include "engine/display/DisplayObject.h"
#include "engine/time/Clock.h"

namespace engine {

namespace Ease {
double linear(double t) { return t; }
double quadOut(double t) { return -t * (t - 2); }
double quadIn(double t) { return t * t; }
double quadInOut(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }
// Passes the goal before settling on it: t = 0.5 gives about 1.088.
double backOut(double t) {
    const double s = 1.70158;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
double sineInOut(double t) { return -0.5 * (std::cos(M_PI * t) - 1); }
}  // namespace Ease

namespace {
std::vector<std::shared_ptr<Tween>>& live() { return run().tweensLive(); }
std::vector<std::shared_ptr<Tween>>& pending() { return run().tweensPending(); }
}  // namespace

void Tween::add(const std::shared_ptr<Tween>& t) {
    // Tweens made during an update begin with the next one.
    if (run().tweensUpdating())
        pending().push_back(t);
    else
        live().push_back(t);
}

std::shared_ptr<Tween> Tween::to(const std::shared_ptr<DisplayObject>& target, double durationMs,
                                 std::vector<std::pair<std::string, double>> props, Ease::Fn ease,
                                 std::function<void()> onComplete, double delayMs) {
    auto t = std::make_shared<Tween>();
    // The raw address is only compared, in killTweensOf; guard_ tells whether the target still
    // exists.
    t->key_ = target.get();
    t->guard_ = std::static_pointer_cast<const void>(target);
    std::weak_ptr<DisplayObject> w = target;
    for (auto& [name, value] : props) {
        Prop p;
        p.get = [w, name = name] {
            double v = 0;
            if (auto o = w.lock()) o->getNumber(name, v);
            return v;
        };
        p.set = [w, name = name](double v) {
            if (auto o = w.lock()) o->setNumber(name, v);
        };
        p.to = value;
        t->props_.push_back(std::move(p));
    }
    t->duration_ = durationMs;
    t->delay_ = delayMs;
    t->ease_ = ease ? ease : Ease::quadOut;
    t->onComplete_ = std::move(onComplete);
    t->start_ = run().clock().nowMs();
    add(t);
    return t;
}

std::shared_ptr<Tween> Tween::fade(const std::shared_ptr<DisplayObject>& target, double durationMs, double toAlpha,
                                   std::function<void()> onComplete, double delayMs) {
    return to(target, durationMs, {{"alpha", toAlpha}}, Ease::linear, std::move(onComplete), delayMs);
}

std::shared_ptr<Tween> Tween::custom(std::weak_ptr<const void> guard, Getter get, Setter set, double toValue,
                                     double durationMs, Ease::Fn ease, std::function<void()> onComplete,
                                     double delayMs) {
    auto t = std::make_shared<Tween>();
    // killTweensOf finds this tween by the address of the guarded object. An empty guard counts as
    // expired, so step ends such a tween without setting anything.
    t->key_ = guard.lock().get();
    t->guard_ = std::move(guard);
    t->props_.push_back(Prop{std::move(get), std::move(set), 0, toValue});
    t->duration_ = durationMs;
    t->delay_ = delayMs;
    t->ease_ = ease ? ease : Ease::quadOut;
    t->onComplete_ = std::move(onComplete);
    t->start_ = run().clock().nowMs();
    add(t);
    return t;
}

void Tween::killTweensOf(const void* target) {
    for (auto& t : live())
        if (t->key_ == target) t->dead_ = true;
    for (auto& t : pending())
        if (t->key_ == target) t->dead_ = true;
}

void Tween::step(double now) {
    if (dead_) return;
    if (guard_.expired()) {
        dead_ = true;
        return;
    }
    // Started at 1000 with delay 200 and duration 400, a now of 1300 gives elapsed 100, t 0.25
    // and, with quadOut, e 0.4375: a value going from 10 to 50 stands at 27.5.
    double elapsed = now - start_ - delay_;
    if (elapsed < 0) return;
    if (!started_) {
        started_ = true;
        // Read once the delay is over, so changes made to the value during the wait count.
        for (auto& p : props_) p.from = p.get();
    }
    double t = duration_ <= 0 ? 1.0 : std::min(1.0, elapsed / duration_);
    double e = t >= 1.0 ? 1.0 : ease_(t);
    for (auto& p : props_) p.set(p.from + (p.to - p.from) * e);
    if (t >= 1.0) {
        dead_ = true;
        if (onComplete_) {
            // Moved out first, because the callback may call kill, which clears onComplete_ and
            // would destroy the closure while it runs.
            auto done = std::move(onComplete_);
            done();
        }
    }
}

void Tween::updateAll(double now) {
    ++run().tweensUpdating();
    CallbackScope scope;
    auto snapshot = live();
    for (auto& t : snapshot) t->step(now);
    --run().tweensUpdating();
    auto& l = live();
    l.erase(std::remove_if(l.begin(), l.end(), [](auto& t) { return t->dead_; }), l.end());
    // A tween made by a callback takes its first step in the next update, with its time counted
    // from its creation.
    for (auto& p : pending())
        if (!p->dead_) l.push_back(p);
    pending().clear();
}

// Killed tweens still count until updateAll or clearAll removes them.
size_t Tween::activeCount() { return live().size() + pending().size(); }

// During an update the tweens are only marked, and updateAll drops them at its end.
void Tween::clearAll() {
    for (auto& t : live()) t->dead_ = true;
    for (auto& t : pending()) t->dead_ = true;
    if (!run().tweensUpdating()) {
        live().clear();
        pending().clear();
    }
}

}  // namespace engine
