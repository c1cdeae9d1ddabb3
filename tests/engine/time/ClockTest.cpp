/*
 * Drives the run's clock and the tween list by hand, with no real waiting, and checks timers,
 * delayed and repeated calls, ticks and property tweens against computed frame times.
 * VirtualFrames sets the time, then runs due calls, ticks and tweens in that order, so a test
 * passes a number of frames and reads its counters afterwards. Clock and tweens are shared state,
 * so the helper clears both when it is made and when it goes.
 */
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/display/Sprite.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"

using namespace engine;

namespace {
// Runs the clock as the frame loop does, at 30 frames a second of exact virtual time.
struct VirtualFrames {
    VirtualFrames() { engine::run().clock().reset(); Tween::clearAll(); }
    ~VirtualFrames() { engine::run().clock().reset(); Tween::clearAll(); }
    unsigned long long frame = 0;
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            // Computed from the frame number, not by adding a step each time, so no rounding error
            // builds up: frame 30 is exactly 1000 ms.
            engine::run().clock().setNow(frame * 1000.0 / 30);
            engine::run().clock().runDue();
            engine::run().clock().runTicks();
            Tween::updateAll(engine::run().clock().nowMs());
            engine::run().clock().countFrame();
        }
    }
};
}  // namespace

TEST(ClockTest, TimersAndDelayedCallsUnderVirtualTime) {
    VirtualFrames f;
    auto t = Timer::create(1000, 3);
    int ticks = 0, completes = 0, o = 0;
    std::vector<double> at;
    t->addEventListener(Event::TIMER, {&o, "t"}, [&](Event&) {
        ++ticks;
        at.push_back(getTimer());
    });
    t->addEventListener(Event::TIMER_COMPLETE, {&o, "c"}, [&](Event&) { ++completes; });
    t->start();
    int later = 0;
    engine::run().clock().callLater(500, [&] { ++later; });
    // Frame 29 is at 966.7 ms: past the 500 ms call, short of the timer's first 1000.
    f.run(29);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(later, 1);
    f.run(1);
    EXPECT_EQ(ticks, 1);  // exactly on the 30th frame
    f.run(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t->running());
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[2], 3000, 1e-6);
}

TEST(ClockTest, IntervalsCancelAndGuards) {
    VirtualFrames f;
    int n = 0;
    uint64_t id = engine::run().clock().callEvery(100, [&] { ++n; });
    f.run(30);  // 1 s
    EXPECT_EQ(n, 10);
    engine::run().clock().cancel(id);
    f.run(30);
    EXPECT_EQ(n, 10);
    auto owner = std::make_shared<int>(0);
    int g = 0;
    // Due at 2100 ms, frame 63; the ten frames below reach 2333 ms, so only the lost owner can
    // hold it back.
    engine::run().clock().callLater(100, [&] { ++g; }, owner);
    owner.reset();
    f.run(10);
    EXPECT_EQ(g, 0);
    // A tick added during a tick starts on the next one.
    int outer = 0, inner = 0;
    engine::run().clock().onTick([&] {
        if (outer++ == 0) engine::run().clock().onTick([&] { ++inner; });
    });
    f.run(1);
    EXPECT_EQ(inner, 0);
    f.run(1);
    EXPECT_EQ(inner, 1);
}

TEST(TweenTest, EasingValues) {
    struct Case {
        Ease::Fn fn;
        double t, want;
    };
    // quadOut is 1 - (1 - t)^2, so 0.25 gives 1 - 0.5625 = 0.4375; the first half of quadInOut is
    // 2t^2, so 0.25 gives 0.125.
    for (Case c : {Case{Ease::quadOut, 0.5, 0.75}, Case{Ease::quadOut, 0.25, 0.4375}, Case{Ease::linear, 0.3, 0.3},
                   Case{Ease::quadIn, 0.5, 0.25}, Case{Ease::quadInOut, 0.25, 0.125}}) {
        EXPECT_NEAR(c.fn(c.t), c.want, 1e-12);
    }
}

TEST(TweenTest, PropertyTweenDefaultsToQuadOutAndEnds) {
    VirtualFrames f;
    auto s = std::make_shared<Sprite>();
    bool done = false;
    Tween::to(s, 1000, {{"x", 100}, {"alpha", 0}}, nullptr, [&] { done = true; });
    f.run(15);  // half way: quadOut(0.5) = 0.75
    EXPECT_NEAR(s->x, 75, 1e-6);
    EXPECT_NEAR(s->alpha, 0.25, 1e-6);
    f.run(15);
    EXPECT_DOUBLE_EQ(s->x, 100);
    EXPECT_TRUE(done);
    // A linear fade, then a target that goes away mid-tween.
    Tween::fade(s, 300, 1.0);
    f.run(3);  // 100 ms of 300
    EXPECT_NEAR(s->alpha, 1.0 / 3, 1e-6);
    s.reset();
    f.run(10);
    EXPECT_EQ(Tween::activeCount(), 0u);
}
