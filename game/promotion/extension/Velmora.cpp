/*
 * Carries calls to the native channel and turns its status messages into events. The instance, the
 * channel and the construction permit sit in one state per run; service() makes the instance on
 * first use through make(), which opens the permit, constructs, and then hooks up the status
 * handler. Calls go through bridgeCall(), which refuses once dispose() has dropped the channel and
 * the instance.
 */
#include "game/promotion/extension/Velmora.h"

#include <stdexcept>

#include "engine/core/Run.h"

namespace nimbleton::extension {

namespace {
// The class-wide state of the bridge, one per run.
struct BridgeState {
    std::shared_ptr<Velmora> instance;
    // True only while make() constructs: make_shared needs a public constructor, and this flag
    // turns other callers away.
    bool permit = false;
    std::shared_ptr<NativeContext> channel;
};
BridgeState& bridge() { return engine::run().state<BridgeState>(); }
}  // namespace

Velmora::Velmora() {
    auto& st = bridge();
    if (!st.permit) throw std::logic_error(ERROR_SINGLETON);
    try {
        extensionId_ = EXT_CONTEXT_ID;
        st.channel = NativeContext::create(EXT_CONTEXT_ID);
        if (!st.channel) throw std::runtime_error("no channel");
    } catch (...) {
        st.channel.reset();
        throw std::runtime_error(ERROR_CONTEXT);
    }
}

Velmora::~Velmora() = default;

std::shared_ptr<Velmora> Velmora::make() {
    auto& st = bridge();
    st.permit = true;
    std::shared_ptr<Velmora> made;
    try {
        made = std::make_shared<Velmora>();
    } catch (...) {
        // Closed on failure too, or a later direct construction would pass the check.
        st.permit = false;
        throw;
    }
    st.permit = false;
    // Held weakly: the channel never keeps the bridge alive.
    std::weak_ptr<Velmora> weak = made;
    st.channel->setStatusHandler([weak](const std::string& code, const std::string& level) {
        // The locked pointer keeps the bridge alive until the message is handled, even if a
        // listener disposes of it.
        if (auto self = weak.lock()) self->onStatus(code, level);
    });
    st.instance = made;
    return made;
}

Velmora& Velmora::service() {
    auto& st = bridge();
    if (!st.instance) make();
    return *st.instance;
}

void Velmora::init(const std::string&) { service(); }

bool Velmora::isSupported() {
    nlohmann::json r = service().bridgeCall("isSupported");
    return r.is_boolean() && r.get<bool>();
}

// The run is checked first, so bridge() is not asked for state when there is no run.
bool Velmora::exists() { return engine::Run::exists() && bridge().instance != nullptr; }

void Velmora::dispose() {
    auto& st = bridge();
    if (st.channel) {
        st.channel->setStatusHandler(nullptr);
        st.channel->dispose();
        st.channel.reset();
    }
    if (st.instance.get() == this) {
        // Released at the end of the current callback, so a caller inside one is not cut short.
        engine::run().deferRelease(st.instance);
        // With the slot cleared, the next service() call builds a new instance with a new channel.
        st.instance.reset();
    }
}

nlohmann::json Velmora::bridgeCall(const std::string& function, const std::vector<nlohmann::json>& args) {
    // The local copy keeps the channel alive through the call even if dispose() clears the slot
    // meanwhile. A disposed instance that a caller still holds fails the instance test below, so
    // it cannot use a newer instance's channel.
    auto channel = bridge().channel;
    if (!channel || bridge().instance.get() != this) throw std::runtime_error("the native channel is closed");
    return channel->call(function, args);
}

// A failed call and an answer that is not text both end in the default "0", whereas uniqueId()
// throws in both cases.
std::string Velmora::nativeVersion() {
    try {
        nlohmann::json r = bridgeCall("version");
        if (r.is_string()) return r.get<std::string>();
    } catch (const std::exception&) {
    }
    return VERSION_DEFAULT;
}

std::string Velmora::implementation() {
    try {
        nlohmann::json r = bridgeCall("implementation");
        if (r.is_string()) return r.get<std::string>();
    } catch (const std::exception&) {
    }
    return IMPLEMENTATION_DEFAULT;
}

std::string Velmora::uniqueId(const std::string& type) {
    nlohmann::json r = bridgeCall("deviceUniqueId", {type});
    if (!r.is_string()) throw std::runtime_error("deviceUniqueId gave no text");
    return r.get<std::string>();
}

void Velmora::askForPackageNotices(const std::string& type) {
    if (type != PackageManagerEvent::PACKAGE_REMOVED) return;
    try {
        bridgeCall("addEventListener", {type});
    } catch (const std::exception&) {
    }
}

void Velmora::addEventListener(const std::string& type, const engine::ListenerId& id, engine::Listener fn,
                               int priority, bool useCapture) {
    // Registered first, so a notice sent during the native call already finds the listener.
    EventSource::addEventListener(type, id, std::move(fn), priority, useCapture);
    askForPackageNotices(type);
}

engine::Subscription Velmora::listen(const std::string& type, engine::Listener fn, int priority,
                                     bool useCapture) {
    auto sub = EventSource::listen(type, std::move(fn), priority, useCapture);
    askForPackageNotices(type);
    return sub;
}

void Velmora::onStatus(const std::string& code, const std::string& level) {
    // Any failure while a message is handled (a level that is not JSON, for one) is ignored.
    try {
        if (code == "extension:error") {
            ExtensionErrorEvent e(level);
            dispatchEvent(e);
        } else if (code == PackageManagerEvent::PACKAGE_REMOVED) {
            nlohmann::json j = nlohmann::json::parse(level);
            auto it = j.find("packageName");
            std::optional<std::string> name;
            // A missing or non-text packageName still gives an event, only without a name: {} and
            // {"packageName":5} both do.
            if (it != j.end() && it->is_string()) name = it->get<std::string>();
            PackageManagerEvent e(PackageManagerEvent::PACKAGE_REMOVED, name);
            dispatchEvent(e);
        }
    } catch (const std::exception&) {
    }
}

}  // namespace nimbleton::extension
