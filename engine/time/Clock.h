#pragma once
// The one clock of the frame loop. Timers, intervals and delayed calls run in the loop's timer
// phase when due; per-frame ticks run once a frame. The headless backend advances the clock by
// exact frame steps, so the same input always gives the same result.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Run.h"
#include "engine/events/EventSource.h"

namespace engine {

class Clock {
public:
    int frameRate() const { return frameRate_; }
    void setFrameRate(int fps) { frameRate_ = fps > 0 ? fps : 30; }
    double frameMs() const { return 1000.0 / frameRate_; }
    // Milliseconds since the app started (virtual in headless runs).
    double nowMs() const { return nowMs_; }
    uint64_t frameCount() const { return frames_; }

    // The loop: set the time of this frame, then run what is due and the ticks.
    void setNow(double ms) { nowMs_ = ms; }
    void runDue();
    void runTicks();
    void countFrame() { ++frames_; }
    // Starts again at time 0 with nothing scheduled (tests, a new app).
    void reset();

    // A delayed call (one shot) or an interval (repeating). The guard, when given, silences the
    // call once the guarded object is gone. Returns an id for cancel().
    uint64_t callLater(double delayMs, std::function<void()> fn, std::weak_ptr<const void> guard = {});
    uint64_t callEvery(double intervalMs, std::function<void()> fn, std::weak_ptr<const void> guard = {});
    void cancel(uint64_t id);
    // Per-frame tick until cancelled or the guard is gone.
    uint64_t onTick(std::function<void()> fn, std::weak_ptr<const void> guard = {});

    // The same, held by a handle: dropping the handle cancels (see engine/core/Subscription.h).
    Subscription after(double delayMs, std::function<void()> fn);
    Subscription every(double intervalMs, std::function<void()> fn);
    Subscription tick(std::function<void()> fn);

private:
    struct Call {
        uint64_t id;
        double due;
        double interval;  // 0: once
        std::function<void()> fn;
        std::weak_ptr<const void> guard;
        bool guarded;
        bool cancelled = false;
        uint64_t addedFrame;
    };
    int frameRate_ = 30;
    double nowMs_ = 0;
    uint64_t frames_ = 0;
    uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<Call>> calls_;
    std::vector<std::shared_ptr<Call>> ticks_;
    int depth_ = 0;
    Subscription handleOf(uint64_t id);
    std::shared_ptr<Call> make(double due, double interval, std::function<void()> fn,
                               std::weak_ptr<const void> g);
    void compact();
};

// Milliseconds since the app started.
inline double getTimer() { return run().clock().nowMs(); }

// A timer object like the authoring tool's: TIMER every delay, TIMER_COMPLETE after repeatCount
// (0 = forever). It stops when the object is destroyed.
class Timer : public EventSource, public std::enable_shared_from_this<Timer> {
public:
    Timer(double delayMs, int repeatCount = 0) : delay(delayMs), repeatCount(repeatCount) {}
    ~Timer() override;
    static std::shared_ptr<Timer> create(double delayMs, int repeatCount = 0) {
        return std::make_shared<Timer>(delayMs, repeatCount);
    }
    double delay;
    int repeatCount;
    int currentCount() const { return count_; }
    bool running() const { return id_ != 0; }
    void start();
    void stop();
    void reset();

private:
    uint64_t id_ = 0;
    int count_ = 0;
    void fire();
};

using TimerPtr = std::shared_ptr<Timer>;

}  // namespace engine
