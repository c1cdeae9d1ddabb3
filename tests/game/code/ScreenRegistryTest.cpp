// The table of screens: a name nobody registered is a loud programming error, a room's entry wins
// over a placeholder whatever the order, and every screen the game switches to is registered.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/Bootstrap.h"
#include "game/code/ScreenRegistry.h"

namespace nimbleton {
namespace {

class Marked : public ScreenClip {
public:
    explicit Marked(int m) : mark(m) {}
    int mark;
};

std::shared_ptr<ScreenClip> made(int mark) { return std::make_shared<Marked>(mark); }
int markOf(const std::shared_ptr<ScreenClip>& s) { return std::dynamic_pointer_cast<Marked>(s)->mark; }

TEST(ScreenRegistryTest, AnUnregisteredNameIsAProgrammingError) {
    EXPECT_FALSE(ScreenRegistry::has("NoSuchScreen"));
    EXPECT_THROW(ScreenRegistry::create("NoSuchScreen"), std::logic_error);
    // A factory that makes nothing (a symbol missing from the library) is as loud.
    ScreenRegistry::add("TestNothing", [] { return std::shared_ptr<ScreenClip>(); });
    EXPECT_THROW(ScreenRegistry::create("TestNothing"), std::logic_error);
    ScreenRegistry::remove("TestNothing");
    EXPECT_FALSE(ScreenRegistry::has("TestNothing"));
}

TEST(ScreenRegistryTest, ARoomsEntryWinsOverAPlaceholderInEitherOrder) {
    ScreenRegistry::addPlaceholder("TestLevelA", [] { return made(0); });
    ScreenRegistry::add("TestLevelA", [] { return made(1); });
    ScreenRegistry::add("TestLevelB", [] { return made(1); });
    ScreenRegistry::addPlaceholder("TestLevelB", [] { return made(0); });
    EXPECT_EQ(markOf(ScreenRegistry::create("TestLevelA")), 1);
    EXPECT_EQ(markOf(ScreenRegistry::create("TestLevelB")), 1);
    EXPECT_FALSE(ScreenRegistry::isPlaceholder("TestLevelA"));
    // A later add replaces; taking the room's entry out leaves the placeholder.
    ScreenRegistry::add("TestLevelA", [] { return made(2); });
    EXPECT_EQ(markOf(ScreenRegistry::create("TestLevelA")), 2);
    ScreenRegistry::remove("TestLevelA");
    EXPECT_TRUE(ScreenRegistry::isPlaceholder("TestLevelA"));
    EXPECT_EQ(markOf(ScreenRegistry::create("TestLevelA")), 0);
}

TEST(ScreenRegistryTest, EveryScreenTheGameSwitchesToIsRegisteredOnceAllRoomsHaveRegistered) {
    registerGameClasses();
    for (auto& name : ScreenRegistry::gameScreenNames()) EXPECT_TRUE(ScreenRegistry::has(name)) << name;
}

}  // namespace
}  // namespace nimbleton
