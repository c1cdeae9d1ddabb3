#pragma once
// An advertising-identifier service for tests and for runs that play a phone on the desktop: it answers
// each request with a set identifier and limit-ad-tracking flag after a delay on the app's clock (exact
// in headless runs), or never, and counts what it was asked.
#include <memory>
#include <string>

#include "engine/device/AdvertisingIdService.h"

namespace engine {

class SimulatedAdvertisingIdService final : public AdvertisingIdService {
public:
    SimulatedAdvertisingIdService();
    ~SimulatedAdvertisingIdService() override;

    std::string identifier = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
    bool limitAdTracking = false;
    bool supported = true;
    // Milliseconds of the app clock between a request and its answer (0: the next frame).
    double delayMs = 0;
    // False: requests are never answered (a service that hangs).
    bool answers = true;

    void start(const std::string& key) override;
    bool isSupported() const override { return supported; }
    void requestId() override;
    // Sends an answer at once, whatever the settings (tests of late or repeated answers).
    void answerNow();

    int starts() const { return starts_; }
    const std::string& startKey() const { return startKey_; }
    int requests() const { return requests_; }
    int answersSent() const { return answersSent_; }

private:
    // Silences the delayed answers once the service is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int starts_ = 0;
    std::string startKey_;
    int requests_ = 0;
    int answersSent_ = 0;
};

}  // namespace engine
