#include "engine/device/AdvertisingIdService.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

// Never destroyed: single instances of the game (AdId) unsubscribe from the service in their own
// destructors, which may run after this function's statics at exit.
std::shared_ptr<AdvertisingIdService>& slot() {
    static auto* s = new std::shared_ptr<AdvertisingIdService>();
    return *s;
}

}  // namespace

AdvertisingIdService& AdvertisingIdService::shared() {
    if (!slot()) slot() = std::make_shared<DesktopAdvertisingIdService>();
    return *slot();
}

void AdvertisingIdService::install(std::shared_ptr<AdvertisingIdService> service) {
    slot() = std::move(service);
}

void DesktopAdvertisingIdService::start(const std::string&) {}

void DesktopAdvertisingIdService::requestId() {
    log("[AdvertisingId] this system has no advertising identifier; the request is not answered");
}

}  // namespace engine
