#pragma once
// Facts about the device and the runtime that the game and its services read: screen, maker and
// operating system, app id, language, year and content domain. One instance is installed for the
// app (DesktopDeviceInfo by default; tests install a TestDeviceInfo).
#include <memory>
#include <string>

namespace engine {

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    // The screen the app fills, in pixels.
    virtual int screenWidthPx() const = 0;
    virtual int screenHeightPx() const = 0;
    virtual double screenDiagonalInches() const = 0;
    virtual bool isTablet() const = 0;

    // The maker text of the runtime, e.g. "Android Linux" on Android, "Desktop Linux" on a PC.
    virtual std::string manufacturer() const = 0;
    // The runtime's platform description: the operating-system code, a space and the runtime
    // version, e.g. "AND 1,0,0,0".
    virtual std::string platformDescription() const = 0;
    // The upper-case three-letter operating-system code: "AND", "IOS", "WIN", "MAC", "LNX".
    std::string osCode() const { return platformDescription().substr(0, 3); }

    // The application identifier; empty where no application runtime exists.
    virtual std::string appId() const = 0;
    // The device language as the runtime reports it: two letters, or two letters, a hyphen and a
    // region ("en", "pt-BR").
    virtual std::string language() const = 0;
    virtual int currentYear() const = 0;
    // The domain of the running content, as a local-connection domain would report it.
    virtual std::string contentDomain() const = 0;

    // A screen of at least this diagonal on a mobile system counts as a tablet.
    static constexpr double kTabletMinInches = 7.0;
};

}  // namespace engine
