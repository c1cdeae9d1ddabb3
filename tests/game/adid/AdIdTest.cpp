// AdId: made only by init(), once per run; the outcome of the identifier service announced by
// IDFA_RECEIVED at once without a service, on the answer with one, and after the time limit when the
// service stays silent.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdSimulated.h"
#include "engine/time/Clock.h"
#include "game/adid/AdId.h"

namespace nimbleton {
namespace {

class AdIdTest : public ::testing::Test {
protected:
    // The service is made here but not installed, so a test without a service needs no setup of
    // its own.
    void SetUp() override {
        engine::run().clock().reset();
        service = std::make_shared<engine::SimulatedAdvertisingIdService>();
    }
    void TearDown() override {
        engine::run().installAdvertisingId(nullptr);
        engine::run().clock().reset();
    }
    void frames(int n) {
        auto& c = engine::run().clock();
        for (int i = 0; i < n; ++i) {
            // The frame number comes from the current run's clock, not from a counter here, so the
            // time also starts at zero when a test puts a new Run in place.
            c.setNow(static_cast<double>(c.frameCount() + 1) * 1000.0 / 30);
            c.runDue();
            c.runTicks();
            c.countFrame();
        }
    }
    void listen() {
        idfa = AdId::events().listen(AdId::IDFA_RECEIVED, [this](engine::Event&) { ++received; });
    }
    std::shared_ptr<engine::SimulatedAdvertisingIdService> service;
    int received = 0;
    engine::Subscription idfa;
};

TEST_F(AdIdTest, MisuseFailsWithItsErrors) {
    try {
        AdId::instance();
        FAIL() << "instance() before init()";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Call init method first");
    }
    try {
        // The constructor throws, so FAIL() is reached only if an object could be made directly.
        AdId made;
        FAIL() << "constructed without init()";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Instantiate with init() first");
    }
    AdId::init();
    EXPECT_NO_THROW(AdId::instance());
    EXPECT_THROW(AdId(), std::logic_error) << "also after init()";
}

TEST_F(AdIdTest, WithoutAServiceTheOutcomeIsSentInsideInit) {
    listen();
    AdId::init();
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(AdId::isSupported());
    EXPECT_FALSE(AdId::instance().id);
    EXPECT_FALSE(AdId::instance().trackingEnabled);
    // With the instance already made, a second init() neither replaces it nor sends the event
    // again, even with ten frames to do so.
    AdId::init();
    frames(10);
    EXPECT_EQ(received, 1) << "once per run";
}

TEST_F(AdIdTest, WithAServiceTheAnswerArrivesInALaterFrame) {
    for (bool limited : {false, true}) {
        // Each case is a start of the app of its own, on the same device's service.
        engine::Run start;
        // The fixture outlives both passes, so the count of the first one has to be cleared by
        // hand.
        received = 0;
        engine::run().installAdvertisingId(service);
        service->identifier = limited ? "limited-id" : "open-id";
        service->limitAdTracking = limited;
        // 200 ms is frame 6: the first five frames end at 166.7 ms with no answer, and two more
        // reach 233.3 ms.
        service->delayMs = 200;
        listen();
        std::string plainLog, debugLog;
        engine::setLogSink(
            [&](const std::string& line, bool debug) { (debug ? debugLog : plainLog) += line + "\n"; });
        AdId::init();
        EXPECT_TRUE(AdId::isSupported());
        EXPECT_TRUE(AdId::hasEventListener(AdId::IDFA_RECEIVED));
        EXPECT_EQ(received, 0);
        frames(5);
        EXPECT_EQ(received, 0);
        frames(2);
        EXPECT_EQ(received, 1);
        EXPECT_EQ(AdId::instance().id, service->identifier);
        // trackingEnabled takes over the service's limit flag unchanged: it is true when ad
        // tracking is limited, not when it is allowed.
        EXPECT_EQ(AdId::instance().trackingEnabled, limited);
        EXPECT_FALSE(AdId::instance().timedOut());
        // The sink writes to two strings local to this pass, so it must be removed before they go
        // out of scope.
        engine::setLogSink(nullptr);
        EXPECT_EQ(plainLog.find(service->identifier), std::string::npos) << "the identifier is personal data";
        EXPECT_NE(debugLog.find(service->identifier), std::string::npos) << "it goes to the debug log only";

        // A second answer changes nothing.
        service->identifier = "other";
        service->answerNow();
        EXPECT_EQ(received, 1);
        EXPECT_EQ(AdId::instance().id, limited ? "limited-id" : "open-id");
        // The subscription is a fixture member and would outlive this pass's Run, so it is dropped
        // while that Run still exists.
        idfa.reset();
    }
    // The service is shared by both passes and was started once by each init(); the extra
    // answerNow() started nothing.
    EXPECT_EQ(service->starts(), 2);
    EXPECT_EQ(service->startKey(), "");
}

TEST_F(AdIdTest, ASilentServiceTimesOutAsNoIdentifierAndSaysNothingOfTracking) {
    engine::run().installAdvertisingId(service);
    service->answers = false;
    listen();
    engine::LogCapture logs;
    AdId::init();
    const int limit = 5 * 30;  // the five seconds we chose to wait, at 30 frames a second
    // Frame 149 is at 4966.7 ms, one frame short of the limit; frame 150 is at 5000 ms and ends
    // the wait.
    frames(limit - 1);
    EXPECT_EQ(received, 0);
    frames(1);
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(AdId::instance().timedOut());
    EXPECT_FALSE(AdId::instance().id);
    // A slow service is no answer that tracking is limited: the stored decision must stay.
    EXPECT_FALSE(AdId::instance().trackingEnabled);
    EXPECT_TRUE(logs.contains("did not answer"));

    // The timeout has settled the outcome, so a late answer neither fills in the identifier nor
    // sends a second event.
    service->answerNow();  // too late
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(AdId::instance().id);
}

TEST_F(AdIdTest, ANewStartHasNeitherTheEarlierInstanceNorItsListeners) {
    listen();
    AdId::init();
    EXPECT_EQ(received, 1);
    {
        // The new Run is the current one until this block ends. AdId's instance and listeners
        // belong to a run, so both are absent here and found again afterwards.
        engine::Run next;
        EXPECT_FALSE(AdId::exists());
        EXPECT_FALSE(AdId::hasEventListener(AdId::IDFA_RECEIVED));
        AdId::init();
        EXPECT_TRUE(AdId::exists());
        // The 1 is still the count from the first init(): the listener was registered with the
        // earlier run's events, and this init() sends to its own.
        EXPECT_EQ(received, 1) << "the earlier start's listener hears nothing of this one";
    }
    EXPECT_TRUE(AdId::exists()) << "the earlier start keeps its own";
    EXPECT_TRUE(AdId::hasEventListener(AdId::IDFA_RECEIVED));
}

}  // namespace
}  // namespace nimbleton
