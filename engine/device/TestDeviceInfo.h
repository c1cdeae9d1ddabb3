#pragma once
// Device facts that a test sets as it likes. The defaults describe a fixed desktop Linux machine,
// so that runs do not depend on the machine they run on.
#include <string>

#include "engine/device/DeviceInfo.h"

namespace engine {

class TestDeviceInfo final : public DeviceInfo {
public:
    int widthPx = 1280;
    int heightPx = 768;
    double diagonalInches = 15.5;
    bool tablet = false;
    std::string maker = "Desktop Linux";
    std::string platform = "LNX 1,0,0,0";
    std::string applicationId = NIMBLETON_APP_ID;
    std::string lang = "en";
    int year = 2025;
    std::string domain = NIMBLETON_APP_ID;

    int screenWidthPx() const override { return widthPx; }
    int screenHeightPx() const override { return heightPx; }
    double screenDiagonalInches() const override { return diagonalInches; }
    bool isTablet() const override { return tablet; }
    std::string manufacturer() const override { return maker; }
    std::string platformDescription() const override { return platform; }
    std::string appId() const override { return applicationId; }
    std::string language() const override { return lang; }
    int currentYear() const override { return year; }
    std::string contentDomain() const override { return domain; }
};

}  // namespace engine
