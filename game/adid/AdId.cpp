#include "game/adid/AdId.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/device/AdvertisingIdService.h"
#include "engine/time/Clock.h"

namespace nimbleton {
namespace {

const char* const kAnswerKey = "AdId.answer";

std::unique_ptr<AdId>& single() {
    static std::unique_ptr<AdId> s;
    return s;
}

std::shared_ptr<engine::EventSource>& source() {
    // Never destroyed: the gate unsubscribes in its destructor, which may run after this at exit.
    static auto* s = new std::shared_ptr<engine::EventSource>(std::make_shared<engine::EventSource>());
    return *s;
}

bool& supported() {
    static bool s = false;
    return s;
}

bool& making() {
    static bool s = false;
    return s;
}

// Makes init() the one way to construct, and resets the flag however the constructor ends.
struct MakingScope {
    MakingScope() { making() = true; }
    ~MakingScope() { making() = false; }
};

}  // namespace

AdId::AdId() {
    if (!making()) throw std::logic_error("Instantiate with init() first");
}

AdId::~AdId() {
    if (timeoutCall_) engine::Clock::shared().cancel(timeoutCall_);
    engine::AdvertisingIdService::shared().removeListenersOf(this);
}

void AdId::init() {
    if (single()) return;
    {
        MakingScope scope;
        single() = std::make_unique<AdId>();
    }
    single()->ask();
}

AdId& AdId::instance() {
    if (!single()) throw std::logic_error("Call init method first");
    return *single();
}

bool AdId::exists() { return single() != nullptr; }

void AdId::resetForNewRun() {
    single().reset();
    source() = std::make_shared<engine::EventSource>();
    supported() = false;
}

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
bool AdId::dispatchEvent(const std::string& type) {
    auto events = source();
    return events->dispatchEvent(type);
}

bool AdId::isSupported() { return supported(); }

void AdId::ask() {
    auto& service = engine::AdvertisingIdService::shared();
    service.start("");
    supported() = service.isSupported();
    if (!supported()) {
        id.reset();
        trackingEnabled = false;
        engine::log("[AdId] no advertising-identifier service on this device");
        finish();
        return;
    }
    std::weak_ptr<int> alive = alive_;
    service.addEventListener(engine::AdvertisingIdEvent::COMPLETE, engine::ListenerId(this, kAnswerKey),
                             [this, alive](engine::Event& e) {
                                 if (alive.expired()) return;
                                 auto* answer = dynamic_cast<engine::AdvertisingIdEvent*>(&e);
                                 if (answer) onAnswer(answer->advertisingId, answer->limitAdTracking);
                             });
    timeoutCall_ = engine::Clock::shared().callLater(
        ANSWER_TIMEOUT_MS, [this] { onTimeout(); }, alive);
    service.requestId();
}

void AdId::onAnswer(const std::string& identifier, bool limitAdTracking) {
    if (received_) {
        engine::log(
            "[AdId] an answer of the advertising-identifier service after the outcome was sent is ignored");
        return;
    }
    if (timeoutCall_) engine::Clock::shared().cancel(timeoutCall_);
    timeoutCall_ = 0;
    id = identifier;
    trackingEnabled = limitAdTracking;
    engine::debugLog("[AdId] advertising identifier: " + identifier);
    engine::log(std::string("[AdId] limit ad tracking: ") + (limitAdTracking ? "true" : "false"));
    finish();
}

void AdId::onTimeout() {
    timeoutCall_ = 0;
    if (received_) return;
    timedOut_ = true;
    // Not knowing the device's setting is treated as the stricter one: no interest-based ads.
    id.reset();
    trackingEnabled = true;
    engine::log("[AdId] the advertising-identifier service did not answer within " +
                std::to_string(static_cast<int>(ANSWER_TIMEOUT_MS)) +
                " ms; no identifier, ad tracking counts as limited");
    finish();
}

void AdId::finish() {
    received_ = true;
    engine::AdvertisingIdService::shared().removeListenersOf(this);
    // A listener may start a new run, which drops this instance and the event source: the source is held
    // while it dispatches, and nothing of this instance is touched afterwards.
    auto events = source();
    events->dispatchEvent(IDFA_RECEIVED);
}

}  // namespace nimbleton
