#pragma once
// The platform's channel to a native extension: made by the extension's id, it calls functions by name
// with arguments and hands status messages (a code and a level, both texts) to one handler. Phones
// provide the maker's extension; the desktop build has a stand-in (DesktopNativeContext), tests and
// demos a simulated one (SimulatedNativeContext).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbleton::extension {

class NativeContext {
public:
    using StatusHandler = std::function<void(const std::string& code, const std::string& level)>;
    // Makes the channel for an extension id; nullptr when the platform has no such extension.
    using Factory = std::function<std::shared_ptr<NativeContext>(const std::string& extensionId)>;

    virtual ~NativeContext() = default;

    // The function's result; a failure of the native side throws std::runtime_error.
    virtual nlohmann::json call(const std::string& function, const std::vector<nlohmann::json>& args) = 0;
    // Stops the channel; no status message follows.
    virtual void dispose() { handler_ = nullptr; }

    void setStatusHandler(StatusHandler handler) { handler_ = std::move(handler); }

    // The channel for the extension, from this run's factory (the desktop stand-in by default).
    static std::shared_ptr<NativeContext> create(const std::string& extensionId);
    // Replaces the factory for this run; nullptr goes back to the default.
    static void installFactory(Factory factory);
    // A factory for a build without the extension: every channel fails to be made.
    static Factory absent();

protected:
    void sendStatus(const std::string& code, const std::string& level) {
        if (auto h = handler_) h(code, level);
    }

private:
    StatusHandler handler_;
};

// The desktop's stand-in for "com.velmora.Plugin": the same calls and results, but the extension
// says it is not supported here. Its device id is a random id made once per install and kept in the
// app's storage folder (readable by the user alone), never a hardware identifier. A desktop has no
// packages to watch, so no package-removed message is ever sent.
class DesktopNativeContext : public NativeContext {
public:
    static constexpr const char* NATIVE_VERSION = "1.0.119-desktop";
    static constexpr const char* IMPLEMENTATION = "desktop-standin";
    nlohmann::json call(const std::string& function, const std::vector<nlohmann::json>& args) override;
};

// A native side for tests and demos: answers like the extension, counts its calls, can be told to fail
// a function, and sends the status messages it is given.
class SimulatedNativeContext : public NativeContext {
public:
    nlohmann::json call(const std::string& function, const std::vector<nlohmann::json>& args) override;
    void dispose() override;

    void status(const std::string& code, const std::string& level) { sendStatus(code, level); }
    int calls(const std::string& function) const;

    bool supported = true;
    std::string nativeVersion = "2.3.4";
    std::string implementation = "simulated";
    std::string deviceId = "sim-device-0001";
    std::vector<std::string> failing;  // functions that throw
    std::vector<std::pair<std::string, std::vector<nlohmann::json>>> log;
    bool disposed = false;
};

}  // namespace nimbleton::extension
