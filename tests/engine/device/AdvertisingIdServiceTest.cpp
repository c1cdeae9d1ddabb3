// The advertising-identifier services: the desktop one has none; the simulated one answers after its delay
// on the app clock, never inside the request, or not at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdService.h"
#include "engine/device/AdvertisingIdSimulated.h"
#include "engine/time/Clock.h"

namespace engine {
namespace {

// What the listener saw, with the app clock at that moment, so a test can measure the delay and
// not just the content.
struct Answer {
    std::string id;
    bool limited;
    double atMs;
};

class AdvertisingIdServiceTest : public ::testing::Test {
protected:
    void SetUp() override { run().clock().reset(); }
    // The installed service and the clock are reached through run() and outlive the fixture, so
    // both are put back or the next test would start with this one's.
    void TearDown() override {
        run().installAdvertisingId(nullptr);
        run().clock().reset();
    }
    // One frame of the loop at 30 frames a second.
    void frame() {
        Clock& c = run().clock();
        // The time is worked out from the frame count, not added up, so rounding does not build
        // up: with 2 frames counted, this sets 3 * 1000 / 30 = 100 ms. It must come before
        // runDue(), which then finds what falls due in this frame.
        c.setNow(static_cast<double>(c.frameCount() + 1) * 1000.0 / 30);
        c.runDue();
        c.runTicks();
        c.countFrame();
    }
    void listen(AdvertisingIdService& s) {
        // The handler writes into the fixture through this, so it may only run while the fixture
        // lives.
        s.addEventListener(AdvertisingIdEvent::COMPLETE, {this, "answer"}, [this](Event& e) {
            auto& a = dynamic_cast<AdvertisingIdEvent&>(e);
            answers.push_back({a.advertisingId, a.limitAdTracking, run().clock().nowMs()});
        });
    }
    std::vector<Answer> answers;
};

TEST_F(AdvertisingIdServiceTest, TheDesktopHasNoIdentifier) {
    auto& s = run().advertisingId();
    EXPECT_NE(dynamic_cast<DesktopAdvertisingIdService*>(&s), nullptr);
    s.start("");
    EXPECT_FALSE(s.isSupported());
    listen(s);
    // Capturing starts after start(), so the line looked for below must come from the request or
    // the frames after it.
    LogCapture logs;
    s.requestId();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(logs.contains("[AdvertisingId]"));
}

TEST_F(AdvertisingIdServiceTest, TheSimulatedServiceAnswersAfterItsDelay) {
    struct Case {
        double delayMs;
        // At 33.3 ms a frame, 100 ms is reached on frame 3 and 1000 ms on frame 30; a delay of 0
        // still waits for frame 1.
        int frameOfAnswer;  // frames after the request
    } cases[] = {{0, 1}, {100, 3}, {1000, 30}};
    for (const auto& c : cases) {
        auto s = std::make_shared<SimulatedAdvertisingIdService>();
        run().installAdvertisingId(s);
        s->identifier = "id-" + std::to_string(c.delayMs);
        s->limitAdTracking = c.delayMs > 500;
        s->delayMs = c.delayMs;
        answers.clear();
        listen(run().advertisingId());
        const double askedAt = run().clock().nowMs();
        run().advertisingId().start("");
        run().advertisingId().requestId();
        EXPECT_TRUE(answers.empty()) << "never inside the request";
        // Stops one frame short, to show that the answer is not early either.
        for (int i = 0; i < c.frameOfAnswer - 1; ++i) frame();
        EXPECT_TRUE(answers.empty()) << c.delayMs;
        frame();
        ASSERT_EQ(answers.size(), 1u) << c.delayMs;
        EXPECT_EQ(answers[0].id, s->identifier);
        EXPECT_EQ(answers[0].limited, s->limitAdTracking);
        // The clock runs on between cases, so the difference of two times can miss the delay by a
        // rounding error.
        EXPECT_GE(answers[0].atMs - askedAt, c.delayMs - 1e-6);
        EXPECT_EQ(s->starts(), 1);
        EXPECT_EQ(s->startKey(), "");
        EXPECT_EQ(s->requests(), 1);
    }
}

TEST_F(AdvertisingIdServiceTest, ASilentServiceNeverAnswersAndAGoneOneStaysQuiet) {
    auto s = std::make_shared<SimulatedAdvertisingIdService>();
    s->answers = false;
    listen(*s);
    s->requestId();
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_TRUE(answers.empty());
    s->answerNow();
    EXPECT_EQ(answers.size(), 1u);

    // A delayed answer of a service that is gone is dropped, not delivered to freed memory.
    auto gone = std::make_shared<SimulatedAdvertisingIdService>();
    gone->delayMs = 50;
    // The due time, 50 ms on, passes in the second of the ten frames below, when the service is
    // already destroyed.
    gone->requestId();
    gone.reset();
    for (int i = 0; i < 10; ++i) frame();
}

}  // namespace
}  // namespace engine
