#pragma once
// The device's advertising-identifier service: started with a key, asked whether it exists, asked for the
// identifier, and answering later with the identifier and the device's limit-ad-tracking setting. One
// instance is installed for the app (DesktopAdvertisingIdService by default, which has no identifier;
// tests install a SimulatedAdvertisingIdService).
#include <memory>
#include <string>

#include "engine/events/EventSource.h"

namespace engine {

// The answer to an identifier request, sent on the service itself on the frame thread.
class AdvertisingIdEvent : public Event {
public:
    static constexpr const char* COMPLETE = "advertisingIdComplete";

    AdvertisingIdEvent(std::string advertisingId, bool limitAdTracking)
        : Event(COMPLETE), advertisingId(std::move(advertisingId)), limitAdTracking(limitAdTracking) {}

    // Personal data: log it through debugLog only.
    std::string advertisingId;
    // The device's advertising settings ask apps to limit ad tracking.
    bool limitAdTracking;
};

class AdvertisingIdService : public EventSource {
public:
    ~AdvertisingIdService() override = default;

    virtual void start(const std::string& key) = 0;
    virtual bool isSupported() const = 0;
    // Asks for the identifier. The answer, if any, arrives as AdvertisingIdEvent::COMPLETE in a later frame,
    // never inside this call.
    virtual void requestId() = 0;
};

// Desktop systems have no advertising identifier: the service says it is not supported and never answers.
class DesktopAdvertisingIdService final : public AdvertisingIdService {
public:
    void start(const std::string& key) override;
    bool isSupported() const override { return false; }
    void requestId() override;
};

}  // namespace engine
