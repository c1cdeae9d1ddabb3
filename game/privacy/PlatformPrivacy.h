#pragma once
// What the consent controller tells the consent server about the platform: the operating-system
// code, the application identifier, and whether this is a mobile system.
#include <string>

namespace nimbleton {

class PlatformPrivacy {
public:
    // Reads the runtime's platform description and the build's application identifier.
    PlatformPrivacy();
    // From given facts (the platform description, e.g. "AND 1,0,0,0", and the application id; an
    // empty id means that no application runtime exists).
    PlatformPrivacy(const std::string& platformDescription, const std::string& appId);

    // The upper-case three-letter operating-system code ("AND", "IOS", "WIN", "MAC", "LNX").
    const std::string& platformOS() const { return platformOS_; }
    // The application identifier, or "none" where no application runtime exists.
    const std::string& applicationID() const { return applicationID_; }
    // True unless the system is one of "WIN", "MAC" and "LNX".
    bool mobile() const { return mobile_; }
    bool hasApplicationRuntime() const { return hasRuntime_; }

private:
    std::string platformOS_;
    std::string applicationID_;
    bool mobile_ = false;
    bool hasRuntime_ = false;
};

}  // namespace nimbleton
