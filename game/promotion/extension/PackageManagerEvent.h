#pragma once
// Events of the device bridge: a package removed from the device, and an error of the native side.
#include <optional>
#include <string>

#include "engine/events/Event.h"

namespace nimbleton::extension {

class PackageManagerEvent : public engine::Event {
public:
    static constexpr const char* PACKAGE_REMOVED = "packagemanager:packageremoved";

    explicit PackageManagerEvent(std::string type, std::optional<std::string> packageName = std::nullopt,
                                 bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable), packageName(std::move(packageName)) {}

    // A copy keeps the type, the package name and the two flags.
    PackageManagerEvent clone() const { return PackageManagerEvent(type, packageName, bubbles, cancelable); }

    std::optional<std::string> packageName;
};

class ExtensionErrorEvent : public engine::Event {
public:
    static constexpr const char* ERROR = "error";
    explicit ExtensionErrorEvent(std::string text) : Event(ERROR), text(std::move(text)) {}
    std::string text;
};

}  // namespace nimbleton::extension
