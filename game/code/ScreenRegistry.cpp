/*
 * Keeps, for the current run, a table from screen name to two factories: one added by a room and
 * one placeholder. create() prefers the room's factory and falls back to the placeholder, so the
 * order of registration does not matter. An unknown name or a factory that returns null ends in
 * programmingError(), which logs and then throws or returns null, depending on the build.
 */
#include "game/code/ScreenRegistry.h"

#include <map>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace nimbleton {

namespace {
struct Entry {
    ScreenRegistry::Factory make;
    ScreenRegistry::Factory placeholder;
};
struct Table {
    std::map<std::string, Entry> map;
};
std::map<std::string, Entry>& table() { return engine::run().state<Table>().map; }

[[maybe_unused]] constexpr bool kDebugBuild =
#ifdef NDEBUG
    false;
#else
    true;
#endif

std::shared_ptr<ScreenClip> programmingError(const std::string& what) {
    engine::log("[shell] " + what);
    if (kDebugBuild) throw std::logic_error(what);
    return nullptr;
}
}  // namespace

void ScreenRegistry::add(const std::string& name, Factory make) { table()[name].make = std::move(make); }

void ScreenRegistry::addPlaceholder(const std::string& name, Factory make) {
    table()[name].placeholder = std::move(make);
}

void ScreenRegistry::remove(const std::string& name) {
    auto it = table().find(name);
    if (it == table().end()) return;
    // The entry is erased only when it has no placeholder; otherwise the name falls back to that
    // placeholder.
    it->second.make = nullptr;
    if (!it->second.placeholder) table().erase(it);
}

ScreenRegistry::Factory ScreenRegistry::factoryOf(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? Factory{} : it->second.make;
}

bool ScreenRegistry::has(const std::string& name) {
    auto it = table().find(name);
    return it != table().end() && (it->second.make || it->second.placeholder);
}

bool ScreenRegistry::isPlaceholder(const std::string& name) {
    auto it = table().find(name);
    return it != table().end() && !it->second.make && it->second.placeholder;
}

std::vector<std::string> ScreenRegistry::names() {
    std::vector<std::string> out;
    // The names come out sorted, as the map orders them. An entry with both factories empty, such
    // as add() with an empty factory can leave, is passed over.
    for (auto& [n, e] : table())
        if (e.make || e.placeholder) out.push_back(n);
    return out;
}

std::shared_ptr<ScreenClip> ScreenRegistry::create(const std::string& name) {
    auto it = table().find(name);
    if (it == table().end() || !(it->second.make || it->second.placeholder))
        return programmingError("no screen is registered as \"" + name + "\"");
    // The factory is called through a reference into the table, so it must not replace or remove
    // its own entry while it runs.
    auto& make = it->second.make ? it->second.make : it->second.placeholder;
    auto screen = make();
    if (!screen)
        return programmingError("the screen \"" + name +
                                "\" could not be made (is its symbol in the library?)");
    return screen;
}

const std::vector<std::string>& ScreenRegistry::gameScreenNames() {
    static const std::vector<std::string> n = {"KcSkin",  "MRoleSkin", "DoorSkin", "LdSkin",
                                               "Game1",   "Game2",     "Game3",    "Game4",
                                               "WinSkin", "FailSkin",  "PauseSkin"};
    return n;
}

}  // namespace nimbleton
