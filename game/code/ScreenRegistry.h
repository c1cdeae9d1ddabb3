#pragma once
// The screens of the game by class name: an open table that every room adds its screens to
// (ScreenRegistry::add<Game1>("Game1") from the room's own registration), and the one way the
// shell makes a screen. A name that is not in the table is a programming error: creating it
// throws std::logic_error in debug and test builds (and is logged and skipped in release builds).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class ScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ScreenClip>()>;

    // Adds the screen under a name, replacing an earlier entry of that name.
    static void add(const std::string& name, Factory make);
    // Registers T in the clip library under the name (its drawn symbol of that name comes with
    // it) and adds it as a screen.
    template <class T>
    static void add(const std::string& name) {
        static_assert(std::is_base_of_v<ScreenClip, T>, "a screen derives from ScreenClip");
        engine::run().library().registerClass<T>(name);
        add(name, [name] { return engine::run().library().createAs<ScreenClip>(name); });
    }
    // A stand-in that serves only while no room has added the name, whatever the order in which
    // the rooms register.
    static void addPlaceholder(const std::string& name, Factory make);
    // Takes out what a room added under the name; a placeholder stays (tests that register a
    // screen of their own).
    static void remove(const std::string& name);
    // The factory a room added under the name (empty when none; placeholders are not included).
    static Factory factoryOf(const std::string& name);

    static bool has(const std::string& name);
    static bool isPlaceholder(const std::string& name);
    static std::vector<std::string> names();
    // Makes the screen (see above for an unknown name); nullptr only in release builds.
    static std::shared_ptr<ScreenClip> create(const std::string& name);

    // Every name the game switches to. Once all rooms have registered, each of them is in the table.
    static const std::vector<std::string>& gameScreenNames();
};

}  // namespace nimbleton
