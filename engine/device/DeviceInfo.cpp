#include "engine/device/DeviceInfo.h"

#include "engine/core/Run.h"

namespace engine {
DeviceInfo& DeviceInfo::shared() { return run().device(); }

void DeviceInfo::install(std::shared_ptr<DeviceInfo> info) { run().installDevice(std::move(info)); }

}  // namespace engine
