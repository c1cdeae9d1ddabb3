/*
 * Gives start no effect and meets a request with a log line alone, so no event follows.
 */
#include "engine/device/AdvertisingIdService.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace engine {
void DesktopAdvertisingIdService::start(const std::string&) {}

void DesktopAdvertisingIdService::requestId() {
    log("[AdvertisingId] this system has no advertising identifier; the request is not answered");
}

}  // namespace engine
