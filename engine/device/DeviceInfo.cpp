#include "engine/device/DeviceInfo.h"

#include "engine/core/Run.h"

namespace engine {}  // namespace engine
