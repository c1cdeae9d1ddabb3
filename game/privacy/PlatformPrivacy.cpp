/*
 * Turns a platform description and an application id into fixed facts at construction: the system
 * code first, then the mobile flag read from it.
 */
#include "game/privacy/PlatformPrivacy.h"

#include <cctype>

#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "game/settings/Settings.h"

namespace nimbleton {

PlatformPrivacy::PlatformPrivacy()
    : PlatformPrivacy(engine::run().device().platformDescription(), Settings::applicationId()) {}

PlatformPrivacy::PlatformPrivacy(const std::string& platformDescription, const std::string& appId) {
    platformOS_ = platformDescription.substr(0, 3);
    for (char& c : platformOS_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    hasRuntime_ = !appId.empty();
    applicationID_ = hasRuntime_ ? appId : "none";
    // Whatever is not one of these three codes counts as mobile, an empty code from an empty
    // description too.
    mobile_ = platformOS_.find("WIN") == std::string::npos && platformOS_.find("MAC") == std::string::npos &&
              platformOS_.find("LNX") == std::string::npos;
}

}  // namespace nimbleton
