#pragma once
// The device's advertising identifier for the boot gate: asks the advertising-identifier service once per
// run and announces the outcome with the class-level event IDFA_RECEIVED. Without a service the outcome is
// known at once (no identifier); a service that does not answer within ANSWER_TIMEOUT_MS gives no
// identifier for this run, so the game never waits for it for ever. A timeout says nothing about the
// device's tracking setting: only an answer that says tracking is limited changes the stored decision.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/events/EventSource.h"

namespace nimbleton {

class AdId {
public:
    static constexpr const char* IDFA_RECEIVED = "IDFA_RECEIVED";
    static constexpr double ANSWER_TIMEOUT_MS = 5000;

    // Only init() makes the instance; any other construction throws
    // std::logic_error("Instantiate with init() first").
    AdId();
    ~AdId();
    AdId(const AdId&) = delete;
    AdId& operator=(const AdId&) = delete;

    // Makes the instance and asks the service, on the first call of a run; later calls do nothing. Without
    // a supported service IDFA_RECEIVED is sent inside this call.
    static void init();
    // The instance; throws std::logic_error("Call init method first") before init().
    static AdId& instance();
    static bool exists();

    // The class-level event source.
    static engine::EventSource& events();
    static void addEventListener(const std::string& type, const engine::ListenerId& id, engine::Listener fn,
                                 int priority = 0);
    static void removeEventListener(const std::string& type, const engine::ListenerId& id);
    static bool hasEventListener(const std::string& type);
    static bool willTrigger(const std::string& type);
    static bool dispatchEvent(const std::string& type);

    // Whether the device has an advertising-identifier service (known after init()).
    static bool isSupported();

    // The identifier; none without a service, or when it did not answer in time.
    std::optional<std::string> id;
    // True when the device asks apps to limit ad tracking (the service's limit-ad-tracking flag).
    bool trackingEnabled = false;

    // Whether IDFA_RECEIVED has been sent, and whether it was sent because the service was too slow.
    bool received() const { return received_; }
    bool timedOut() const { return timedOut_; }

private:
    void ask();
    void onAnswer(const std::string& identifier, bool limitAdTracking);
    void onTimeout();
    void finish();

    engine::Subscription answer_;
    engine::Subscription timeoutCall_;
    bool received_ = false;
    bool timedOut_ = false;
};

}  // namespace nimbleton
