#include "engine/device/DeviceInfo.h"

#include "engine/device/DesktopDeviceInfo.h"

namespace engine {
namespace {
std::shared_ptr<DeviceInfo>& slot() {
    static std::shared_ptr<DeviceInfo> s;
    return s;
}
}  // namespace

DeviceInfo& DeviceInfo::shared() {
    if (!slot()) slot() = std::make_shared<DesktopDeviceInfo>();
    return *slot();
}

void DeviceInfo::install(std::shared_ptr<DeviceInfo> info) { slot() = std::move(info); }

}  // namespace engine
