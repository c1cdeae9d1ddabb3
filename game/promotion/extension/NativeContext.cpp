/*
 * Makes the channel to a native extension and answers its calls on the desktop and in simulation.
 * create() asks the run's factory first and falls back to the default when none is installed. Both
 * channels pick the answer by function name and throw for a name they do not know; the desktop one
 * keeps its device ids in a JSON file, the simulated one answers from its own fields.
 */
#include "game/promotion/extension/NativeContext.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"

namespace nimbleton::extension {

namespace {
struct FactorySlot {
    // Empty until installFactory() fills it; empty means the default.
    NativeContext::Factory factory;
};

const char* const kIdFile = "velmoraPlugin/device.id";

// A random id made once and kept by this install: 128 bits in hex.
std::string installId(const std::string& kind) {
    auto file = engine::AppFolders::file(engine::AppFolders::Folder::Storage, kIdFile);
    if (!file) throw std::runtime_error("no storage folder");
    nlohmann::json ids = nlohmann::json::object();
    if (auto text = engine::AppFolders::readText(*file)) {
        // Parsing without exceptions gives a discarded value for broken text, which is no object,
        // so a damaged file starts over with new ids.
        ids = nlohmann::json::parse(*text, nullptr, false);
        if (!ids.is_object()) ids = nlohmann::json::object();
    }
    if (auto it = ids.find(kind); it != ids.end() && it->is_string()) return it->get<std::string>();
    std::random_device rd;
    static const char* const kHex = "0123456789abcdef";
    std::string id;
    // Each draw adds eight digits, lowest byte first: 0x12345678 gives 78563412. The first 32
    // digits are kept, which makes 128 bits.
    for (int i = 0; i < 8; ++i) {
        unsigned v = rd();
        for (int j = 0; j < 4; ++j) {
            id += kHex[(v >> (j * 8 + 4)) & 15];
            id += kHex[(v >> (j * 8)) & 15];
        }
    }
    id.resize(32);
    ids[kind] = id;
    // An id that was not written would differ on the next call, so the call fails instead of
    // returning it.
    if (!engine::AppFolders::writeText(*file, ids.dump())) throw std::runtime_error("the id cannot be kept");
    std::error_code ec;
    std::filesystem::permissions(*file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    return id;
}

std::string kindOf(const std::vector<nlohmann::json>& args) {
    return !args.empty() && args[0].is_string() ? args[0].get<std::string>() : std::string("vendor");
}
}  // namespace

std::shared_ptr<NativeContext> NativeContext::create(const std::string& extensionId) {
    if (auto& f = engine::run().state<FactorySlot>().factory) return f(extensionId);
#ifdef NIMBLETON_NO_NATIVE_EXTENSION
    return nullptr;
#else
    if (extensionId != "com.velmora.Plugin") return nullptr;
    return std::make_shared<DesktopNativeContext>();
#endif
}

void NativeContext::installFactory(Factory factory) {
    engine::run().state<FactorySlot>().factory = std::move(factory);
}

NativeContext::Factory NativeContext::absent() {
    // This factory is itself not empty, so create() returns its nullptr and does not fall back to
    // the default.
    return [](const std::string&) -> std::shared_ptr<NativeContext> { return nullptr; };
}

nlohmann::json DesktopNativeContext::call(const std::string& function,
                                          const std::vector<nlohmann::json>& args) {
    if (function == "isSupported") return false;
    if (function == "version") return NATIVE_VERSION;
    if (function == "implementation") return IMPLEMENTATION;
    if (function == "deviceUniqueId") return installId(kindOf(args));
    if (function == "addEventListener") return true;
    throw std::runtime_error("no native function " + function);
}

nlohmann::json SimulatedNativeContext::call(const std::string& function,
                                            const std::vector<nlohmann::json>& args) {
    // Logged before the checks, so calls() also counts calls that fail or come after dispose().
    log.emplace_back(function, args);
    if (disposed) throw std::runtime_error("the channel is closed");
    if (std::find(failing.begin(), failing.end(), function) != failing.end())
        throw std::runtime_error("native call " + function + " failed");
    if (function == "isSupported") return supported;
    if (function == "version") return nativeVersion;
    if (function == "implementation") return implementation;
    // The default id with no argument gives sim-device-0001:vendor.
    if (function == "deviceUniqueId") return deviceId + ":" + kindOf(args);
    if (function == "addEventListener") return true;
    throw std::runtime_error("no native function " + function);
}

void SimulatedNativeContext::dispose() {
    disposed = true;
    NativeContext::dispose();
}

int SimulatedNativeContext::calls(const std::string& function) const {
    return int(std::count_if(log.begin(), log.end(), [&](const auto& c) { return c.first == function; }));
}

}  // namespace nimbleton::extension
