/*
 * Schedules callbacks against a time the loop sets: setNow must come before runDue, which fires
 * delayed and repeating calls by due time, and runTicks then runs the per-frame ones. Both kinds
 * share one record type and one id counter, so cancel looks in both lists. Cancelling only sets a
 * flag; compact removes the record once no pass is running. Timer turns the firings of a callEvery
 * into events.
 */
#include "engine/time/Clock.h"

#include <algorithm>

#include "engine/core/Run.h"

namespace engine {

// During a pass the records are only marked, and compact removes them at its end. nextId_ keeps
// counting, so an id from before can't cancel a later call.
void Clock::reset() {
    for (auto& c : calls_) c->cancelled = true;
    for (auto& t : ticks_) t->cancelled = true;
    if (depth_ == 0) {
        calls_.clear();
        ticks_.clear();
    }
    nowMs_ = 0;
    frames_ = 0;
}

std::shared_ptr<Clock::Call> Clock::make(double due, double interval, std::function<void()> fn,
                                         std::weak_ptr<const void> g) {
    // An empty weak_ptr reads as expired too, so this flag tells a call made without a guard from
    // one whose owner has gone.
    bool guarded = !g.expired();
    return std::make_shared<Call>(
        Call{nextId_++, due, interval, std::move(fn), std::move(g), guarded, false, frames_});
}

uint64_t Clock::callLater(double delayMs, std::function<void()> fn, std::weak_ptr<const void> guard) {
    auto c = make(nowMs_ + std::max(0.0, delayMs), 0, std::move(fn), std::move(guard));
    calls_.push_back(c);
    return c->id;
}

uint64_t Clock::callEvery(double intervalMs, std::function<void()> fn, std::weak_ptr<const void> guard) {
    // An interval of 0 means a one-shot in runDue, so the floor of 1 ms keeps the call repeating.
    double iv = std::max(1.0, intervalMs);
    auto c = make(nowMs_ + iv, iv, std::move(fn), std::move(guard));
    calls_.push_back(c);
    return c->id;
}

uint64_t Clock::onTick(std::function<void()> fn, std::weak_ptr<const void> guard) {
    auto c = make(0, 0, std::move(fn), std::move(guard));
    ticks_.push_back(c);
    return c->id;
}

void Clock::cancel(uint64_t id) {
    for (auto& c : calls_)
        if (c->id == id) c->cancelled = true;
    for (auto& c : ticks_)
        if (c->id == id) c->cancelled = true;
}

Subscription Clock::handleOf(uint64_t id) {
    std::weak_ptr<Call> w;
    for (auto& c : calls_)
        if (c->id == id) w = c;
    for (auto& c : ticks_)
        if (c->id == id) w = c;
    return Subscription([w] {
        if (auto c = w.lock()) {
            c->cancelled = true;
            c->fn = nullptr;  // its closure may hold the owner
        }
    });
}

Subscription Clock::after(double delayMs, std::function<void()> fn) {
    return handleOf(callLater(delayMs, std::move(fn)));
}
Subscription Clock::every(double intervalMs, std::function<void()> fn) {
    return handleOf(callEvery(intervalMs, std::move(fn)));
}
Subscription Clock::tick(std::function<void()> fn) { return handleOf(onTick(std::move(fn))); }

void Clock::compact() {
    auto dead = [](const std::shared_ptr<Call>& c) {
        return c->cancelled || (c->guarded && c->guard.expired());
    };
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), dead), calls_.end());
    ticks_.erase(std::remove_if(ticks_.begin(), ticks_.end(), dead), ticks_.end());
}

void Clock::runDue() {
    // Due calls in order of their due time; calls added while running wait for the next frame.
    std::vector<std::shared_ptr<Call>> due;
    // The tolerance lets a call fire on its own frame when rounding leaves the time just short, as
    // 99.9999999 against 100.
    for (auto& c : calls_)
        if (!c->cancelled && c->due <= nowMs_ + 1e-6) due.push_back(c);
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->due < b->due; });
    CallbackScope scope;
    ++depth_;
    for (auto& c : due) {
        // A repeating call that fell behind fires once per frame at most, so a long pause never
        // floods the game with catch-up calls.
        if (c->cancelled || (c->guarded && c->guard.expired())) continue;
        if (c->interval > 0) {
            c->due += c->interval;
            // With interval 100, due 100 and now 350, the next due of 200 has passed too, so it
            // moves to 350 + 50 = 400.
            if (c->due <= nowMs_) c->due = nowMs_ + c->interval * 0.5;
        } else {
            c->cancelled = true;
        }
        // The copy keeps the closure alive while it runs, since dropping the handle from inside it
        // clears c->fn.
        auto fn = c->fn;
        fn();
    }
    --depth_;
    if (depth_ == 0) compact();
}

void Clock::runTicks() {
    auto snapshot = ticks_;
    CallbackScope scope;
    ++depth_;
    for (auto& t : snapshot) {
        if (t->cancelled || (t->guarded && t->guard.expired())) continue;
        auto fn = t->fn;
        fn();
    }
    --depth_;
    if (depth_ == 0) compact();
}

Timer::~Timer() {
    if (id_) run().clock().cancel(id_);
}

void Timer::start() {
    if (id_) return;
    std::weak_ptr<Timer> self = weak_from_this();
    auto fn = [this, self] {
        if (auto s = self.lock()) fire();
    };
    std::weak_ptr<const void> guard;
    if (!self.expired()) guard = std::static_pointer_cast<const void>(self.lock());
    id_ = run().clock().callEvery(delay, fn, guard);
}

void Timer::stop() {
    if (!id_) return;
    run().clock().cancel(id_);
    id_ = 0;
}

void Timer::reset() {
    stop();
    count_ = 0;
}

void Timer::fire() {
    auto hold = weak_from_this().lock();  // a listener may drop the last owner
    ++count_;
    Event t(Event::TIMER);
    dispatchEvent(t);
    // A TIMER listener may have stopped the timer, which clears id_ and so withholds
    // TIMER_COMPLETE. Stopping before the dispatch lets a listener start it again.
    if (repeatCount > 0 && count_ >= repeatCount && id_) {
        stop();
        Event c(Event::TIMER_COMPLETE);
        dispatchEvent(c);
    }
}

}  // namespace engine
