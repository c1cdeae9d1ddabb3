#pragma once
// The device bridge to the maker's native extension "com.velmora.Plugin": the extension's versions, a
// unique id of the device, and its status messages turned into events (an error, or a package removed
// from the device). One instance per run, reached through service(); a platform without the extension
// fails its construction with "The native extension context could not be created".
#include <memory>
#include <string>

#include "engine/events/EventSource.h"
#include "game/promotion/extension/NativeContext.h"
#include "game/promotion/extension/PackageManagerEvent.h"

namespace nimbleton::extension {

class Velmora : public engine::EventSource, public std::enable_shared_from_this<Velmora> {
public:
    static constexpr const char* EXT_CONTEXT_ID = "com.velmora.Plugin";
    static constexpr const char* VERSION = "1.0.119";
    static constexpr const char* VERSION_DEFAULT = "0";
    static constexpr const char* IMPLEMENTATION_DEFAULT = "unknown";
    static constexpr const char* VENDOR = "vendor";

    static constexpr const char* ERROR_CONTEXT = "The native extension context could not be created";
    static constexpr const char* ERROR_SINGLETON =
        "The singleton has already been created. Use Velmora.service to access the functionality";

    // Only service(), init() and isSupported() make the instance; a construction elsewhere throws
    // ERROR_SINGLETON. A channel that cannot be made throws ERROR_CONTEXT (std::runtime_error).
    Velmora();
    ~Velmora() override;

    // The single instance, made on first use.
    static Velmora& service();
    // Makes the instance if there is none; the key is not used.
    static void init(const std::string& key = "");
    // Makes the instance if there is none and answers the native call "isSupported" (failures reach
    // the caller).
    static bool isSupported();
    // Whether an instance exists in this run.
    static bool exists();

    // Stops listening to the native channel, closes it, and forgets it and the instance.
    void dispose();

    std::string version() const { return VERSION; }
    std::string nativeVersion();
    std::string implementation();
    // The native call "deviceUniqueId"; its failures reach the caller.
    std::string uniqueId(const std::string& type = VENDOR);

    // As any event source; a subscription to PACKAGE_REMOVED also asks the native side to report
    // removed packages, once per subscription (a failure is ignored).
    void addEventListener(const std::string& type, const engine::ListenerId& id, engine::Listener fn,
                          int priority = 0, bool useCapture = false);
    engine::Subscription listen(const std::string& type, engine::Listener fn, int priority = 0,
                                bool useCapture = false);

    const std::string& extensionId() const { return extensionId_; }

private:
    nlohmann::json bridgeCall(const std::string& function, const std::vector<nlohmann::json>& args = {});
    void onStatus(const std::string& code, const std::string& level);
    void askForPackageNotices(const std::string& type);
    static std::shared_ptr<Velmora> make();

    std::string extensionId_;
};

}  // namespace nimbleton::extension
