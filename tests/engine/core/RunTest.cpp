// One run per app: two runs never share a value, and objects removed from inside their own
// callbacks, or whose handles are dropped, are never called again (ASan catches any use after free).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/DesignArea.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Sprite.h"
#include "engine/events/Event.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"
#include "game/code/LdSkin.h"
#include "game/code/main.h"
#include "tools/refserver/RefServer.h"

namespace {

using engine::Event;
namespace fs = std::filesystem;

// Only computes the path and clears what an earlier process with the same id may have left; the
// folder itself is not created here. The process id keeps test programs running at the same time
// apart.
fs::path freshFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("nimbleton-run-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    return p;
}

TEST(RunTest, TwoRunsOneAfterTheOtherNeverSeeEachOthersValues) {
    using nimbleton::LdSkin;
    using nimbleton::main;
    fs::path a = freshFolder("a"), b = freshFolder("b");
    {
        // The run lives exactly as long as this block, so it is gone before the second one is
        // built.
        engine::Run first;
        engine::AppFolders::overrideRoot(a);
        EXPECT_EQ(main::petId, 3);
        EXPECT_EQ(main::levelId, 1);
        main::petId = 2;
        main::levelId = 3;
        LdSkin::adCounter = 5;
        engine::run().store().write("velEU", {{"level", 2}});
        engine::run().clock().setNow(5000);
        // Read back after the store and the clock were used: the value holds within a run, so the
        // 1 seen by the second run is a fresh start and not a write that never took.
        EXPECT_EQ(main::levelId, 3);
    }
    {
        engine::Run second;
        engine::AppFolders::overrideRoot(b);
        EXPECT_EQ(main::petId, 3);
        EXPECT_EQ(main::levelId, 1);
        EXPECT_EQ(LdSkin::adCounter, 0);
        EXPECT_TRUE(engine::run().store().read("velEU").empty());
        EXPECT_EQ(engine::run().clock().nowMs(), 0);
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

// A screen that keeps its subscriptions as members and counts what reaches it after removal.
struct Screen : engine::Sprite {
    // These handles go with the screen. Callbacks can therefore capture it by plain reference: a
    // shared pointer inside them would make the screen own itself and never be released.
    engine::Subscription press, timer, tween, request;
    int* callsAfterRemoval = nullptr;
    int* destroyedTooEarly = nullptr;
    bool* destroyed = nullptr;
    bool removed = false;
    // The flag belongs to the fixture, so it can still be read once the screen's memory is gone.
    ~Screen() override {
        if (destroyed) *destroyed = true;
    }
    // Removal drops the layer's reference, the only lasting one, so just the dispatcher running
    // the callback can keep the object alive until this returns. Needs the pointers that make()
    // sets, as they are not tested for null here.
    void leave() {
        removed = true;
        removeFromParent();
        // Still safe to touch this object: it lives until the callback is over.
        if (*destroyed) ++*destroyedTooEarly;
        name = "left";
    }
    // Callbacks call this before leave(), so the call that removes the screen adds nothing and a
    // second one would add 1.
    void heard() {
        if (removed && callsAfterRemoval) ++*callsAfterRemoval;
    }
};

class DisposalTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::Sprite> layer = std::make_shared<engine::Sprite>();
    // Weak, so that watching the screen does not prolong its life.
    std::weak_ptr<Screen> weak;
    int callsAfterRemoval = 0, destroyedTooEarly = 0;
    bool destroyed = false;
    void TearDown() override { EXPECT_EQ(destroyedTooEarly, 0); }
    // The layer alone owns the result once this returns: the reference dangles as soon as the
    // screen is removed and its callback is over. After that, tests look only at weak and the
    // counters.
    Screen& make() {
        // A separate allocation, so that a use after the destructor is a use after free.
        std::shared_ptr<Screen> s(new Screen);
        // A test may make a second screen after the first one set the flag; left true, it would
        // count as destroyed too early in leave().
        destroyed = false;
        s->callsAfterRemoval = &callsAfterRemoval;
        s->destroyedTooEarly = &destroyedTooEarly;
        s->destroyed = &destroyed;
        layer->addChild(s);
        weak = s;
        return *s;
    }
    // Steps virtual time by 100 ms a frame without sleeping: frames(3) covers 300 ms. The time is
    // set first so that timers, ticks and tweens all see the new one.
    void frames(int n) {
        auto& clock = engine::run().clock();
        for (int i = 0; i < n; ++i) {
            clock.setNow(clock.nowMs() + 100);
            clock.runDue();
            clock.runTicks();
            engine::Tween::updateAll(clock.nowMs());
        }
    }
};

TEST_F(DisposalTest, AScreenRemovedInsideItsOwnListenerIsReleasedAfterTheDispatch) {
    Screen& s = make();
    s.press = s.listen(engine::MouseEvent::MOUSE_DOWN, [&s](Event&) { s.leave(); });
    Event down(engine::MouseEvent::MOUSE_DOWN);
    s.dispatchEvent(down);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(layer->numChildren(), 0);
}

TEST_F(DisposalTest, AScreenRemovedInsideItsTimerOrTweenCompletionIsNeverCalledAgain) {
    Screen& s = make();
    s.timer = engine::run().clock().every(100, [&s] {
        s.heard();
        s.leave();
    });
    // The timer is due on the first frame; the other two would reach a repeat that outlived its
    // screen.
    frames(3);
    EXPECT_TRUE(weak.expired());

    Screen& t = make();
    auto sp = weak.lock();
    t.tween = engine::Tween::hold(engine::Tween::to(sp, 200, {{"x", 100}}, engine::Ease::linear, [&t] {
        t.heard();
        t.leave();
    }));
    // The tween needed a shared pointer to its target; kept here, it would hold the screen and
    // weak could never expire.
    sp.reset();
    frames(5);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(callsAfterRemoval, 0);
}

TEST_F(DisposalTest, AScreenRemovedInsideAnHttpCompletionIsReleasedAfterThePoll) {
    refserver::RefServer server;
    ASSERT_TRUE(server.start());
    Screen& s = make();
    bool done = false;
    // Either outcome removes the screen and ends the loop below, since the test is about release
    // and not about the reply.
    s.request = engine::HttpRequest::hold(engine::run().http().get(
        server.baseUrl() + "/diag/echo",
        [&](const engine::HttpResponse&) {
            done = true;
            s.leave();
        },
        [&](const engine::HttpFailure&) {
            done = true;
            s.leave();
        }));
    // Gives up after 500 polls 5 ms apart, about 2.5 seconds, so a lost reply fails the test
    // instead of hanging it.
    for (int i = 0; i < 500 && !done; ++i) {
        engine::run().http().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(weak.expired());
}

TEST_F(DisposalTest, ADroppedHandleMeansTheCallbackNeverComes) {
    int heard = 0;
    auto source = std::make_shared<engine::Sprite>();
    {
        auto listener = source->listen("ping", [&](Event&) { ++heard; });
        auto timer = engine::run().clock().after(100, [&] { ++heard; });
        auto tick = engine::run().clock().tick([&] { ++heard; });
        auto tween = engine::Tween::hold(
            engine::Tween::to(source, 100, {{"x", 10}}, engine::Ease::linear, [&] { ++heard; }));
    }
    // All four handles ended with the block above. The event and 300 ms of frames would have set
    // off each callback, the timer and the tween being due at 100 ms.
    source->dispatchEvent("ping");
    frames(3);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(source->x, 0);  // the tween was killed, not completed

    // Moving a handle keeps it; resetting it early removes it.
    engine::Subscription kept = source->listen("ping", [&](Event&) { ++heard; });
    engine::Subscription moved = std::move(kept);
    source->dispatchEvent("ping");
    EXPECT_EQ(heard, 1);
    moved.reset();
    source->dispatchEvent("ping");
    EXPECT_EQ(heard, 1);
}

TEST(StopSignalTest, SigtermEndsTheAppAtTheNextFrameAsAUsersExitWould) {
    engine::Platform platform(true);
    engine::App app(std::make_unique<engine::HeadlessBackend>(), 30);
    engine::App::stopOnSignals();
    int exiting = 0;
    auto sub = app.listen(Event::EXITING, [&](Event&) { ++exiting; });
    app.step();
    EXPECT_TRUE(app.running());
    ::raise(SIGTERM);  // handled: the process goes on
    // The signal alone does not stop the app; the step that follows it does, and sends EXITING
    // once.
    app.step();
    EXPECT_FALSE(app.running());
    EXPECT_EQ(exiting, 1);
    // Signal handlers belong to the whole process, so the defaults are put back for the tests that
    // run after this one.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST(DesignAreaTest, WindowPositionsStretchToTheDesignAreaWhateverTheWindowsProportions) {
    struct Case {
        double x, y, w, h, dx, dy;
    };
    // Each axis scales on its own, x * 1280 / w and y * 768 / h. In the portrait case 400 * 1280 /
    // 800 gives 640 and 300 * 768 / 1200 gives 192. A size of 0 counts as 1, so 10 becomes 12800
    // and 7680 with no division by zero.
    const Case cases[] = {
        {0, 0, 1280, 768, 0, 0},            // the design size itself
        {1280, 768, 1280, 768, 1280, 768},  //
        {960, 540, 1920, 1080, 640, 384},   // 16:9, wider than the design area
        {400, 300, 800, 1200, 640, 192},    // portrait
        {1024, 0, 2048, 1536, 640, 0},      // 4:3 tablet
        {0.5, 0.25, 1, 1, 640, 192},        // normalised touch positions
        {10, 10, 0, 0, 12800, 7680},        // a window of no size maps as one unit
    };
    for (const Case& c : cases) {
        engine::Point p = engine::design::fromWindow(c.x, c.y, c.w, c.h);
        EXPECT_NEAR(p.x, c.dx, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(p.y, c.dy, 1e-9) << c.w << "x" << c.h;
    }
}

}  // namespace
