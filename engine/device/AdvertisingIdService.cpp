#include "engine/device/AdvertisingIdService.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace engine {
AdvertisingIdService& AdvertisingIdService::shared() { return run().advertisingId(); }

void AdvertisingIdService::install(std::shared_ptr<AdvertisingIdService> service) {
    run().installAdvertisingId(std::move(service));
}

void DesktopAdvertisingIdService::start(const std::string&) {}

void DesktopAdvertisingIdService::requestId() {
    log("[AdvertisingId] this system has no advertising identifier; the request is not answered");
}

}  // namespace engine
