/*
 * Asks the device for its advertising identifier once per run and tells listeners when the outcome
 * is known. init() makes the instance and starts the request, which ends in one of three ways: no
 * service, an answer, or a timeout. Each way fills in id and trackingEnabled first and then goes
 * through finish(), which marks the outcome as sent and dispatches IDFA_RECEIVED. The instance,
 * the event source and the flags live together in the run's state.
 */
#include "game/adid/AdId.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdService.h"
#include "engine/time/Clock.h"

namespace nimbleton {
namespace {

// The class-wide state of AdId, per run.
struct AdIdState {
    std::unique_ptr<AdId> single;
    // Kept apart from the instance so that listeners can be added before init(), which may send
    // IDFA_RECEIVED before it returns.
    std::shared_ptr<engine::EventSource> source = std::make_shared<engine::EventSource>();
    bool supported = false;
    bool making = false;
};
AdIdState& state() { return engine::run().state<AdIdState>(); }
std::unique_ptr<AdId>& single() { return state().single; }
std::shared_ptr<engine::EventSource>& source() { return state().source; }
bool& supported() { return state().supported; }
bool& making() { return state().making; }

// Makes init() the one way to construct, and resets the flag however the constructor ends.
struct MakingScope {
    MakingScope() { making() = true; }
    ~MakingScope() { making() = false; }
};

}  // namespace

AdId::AdId() {
    if (!making()) throw std::logic_error("Instantiate with init() first");
}

AdId::~AdId() = default;

void AdId::init() {
    if (single()) return;
    {
        MakingScope scope;
        single() = std::make_unique<AdId>();
    }
    // The instance is stored before it asks, because without a service the event goes out inside
    // ask() and its listeners may call instance().
    single()->ask();
}

AdId& AdId::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AdId::exists() { return single() != nullptr; }

engine::EventSource& AdId::events() { return *source(); }

void AdId::addEventListener(const std::string& type, const engine::ListenerId& id, engine::Listener fn,
                            int priority) {
    events().addEventListener(type, id, std::move(fn), priority);
}

void AdId::removeEventListener(const std::string& type, const engine::ListenerId& id) {
    events().removeEventListener(type, id);
}

bool AdId::hasEventListener(const std::string& type) { return events().hasEventListener(type); }
bool AdId::willTrigger(const std::string& type) { return events().willTrigger(type); }
bool AdId::dispatchEvent(const std::string& type) { return events().dispatchEvent(type); }

bool AdId::isSupported() { return supported(); }

void AdId::ask() {
    auto& service = engine::run().advertisingId();
    service.start("");
    supported() = service.isSupported();
    if (!supported()) {
        id.reset();
        trackingEnabled = false;
        engine::log("[AdId] no advertising-identifier service on this device");
        finish();
        return;
    }
    // The answer listener and the timeout are both in place before requestId(), so an answer given
    // inside that call is still heard and can cancel the timeout.
    answer_ = service.listen(engine::AdvertisingIdEvent::COMPLETE, [this](engine::Event& e) {
        auto* answer = dynamic_cast<engine::AdvertisingIdEvent*>(&e);
        if (answer) onAnswer(answer->advertisingId, answer->limitAdTracking);
    });
    timeoutCall_ = engine::run().clock().after(ANSWER_TIMEOUT_MS, [this] { onTimeout(); });
    service.requestId();
}

void AdId::onAnswer(const std::string& identifier, bool limitAdTracking) {
    // The first of answer and timeout decides the outcome; an answer that comes later must not
    // change id after listeners have read it.
    if (received_) {
        engine::log(
            "[AdId] an answer of the advertising-identifier service after the outcome was sent is ignored");
        return;
    }
    timeoutCall_.reset();
    id = identifier;
    trackingEnabled = limitAdTracking;
    engine::debugLog("[AdId] advertising identifier: " + identifier);
    engine::log(std::string("[AdId] limit ad tracking: ") + (limitAdTracking ? "true" : "false"));
    finish();
}

void AdId::onTimeout() {
    timeoutCall_.release();
    if (received_) return;
    timedOut_ = true;
    // No identifier this run, and nothing known of the device's setting: the stored decision stays.
    id.reset();
    trackingEnabled = false;
    engine::log("[AdId] the advertising-identifier service did not answer within " +
                std::to_string(static_cast<int>(ANSWER_TIMEOUT_MS)) +
                " ms; no identifier this run, the stored ad decision stays");
    finish();
}

void AdId::finish() {
    // Set before the dispatch, so a listener that asks received() gets true, and both waits are
    // dropped before any listener runs.
    received_ = true;
    answer_.reset();
    timeoutCall_.reset();
    events().dispatchEvent(IDFA_RECEIVED);
}

}  // namespace nimbleton
