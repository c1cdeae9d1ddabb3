// What the shell and its screens look up by name is in the assets: every sound of the sound table,
// and every drawn child on the frame where the code looks for it. A missing one fails here, never
// at a child's press.
#include <gtest/gtest.h>

#include "ShellTestApp.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/code/BrandIntroClip.h"
#include "game/code/main.h"

namespace nimbleton::testing {
namespace {

using engine::MovieClip;

class ShellAssetsTest : public ShellTestApp {};

TEST_F(ShellAssetsTest, EverySoundOfTheSoundTableExists) {
    for (const char* s :
         {"BGM", "ClickSound", "Game1Tool1Sound", "WorkDoneSound", "GoodSound", "WarnSound", "Game2Sound",
          "Sgame1Sound", "ErrorSound", "DoorSound", "LevelUpSound", "FailSound"})
        EXPECT_TRUE(sound->hasSound(s)) << s;
}

struct Need {
    const char* symbol;
    int frame;
    std::vector<const char*> paths;
};

TEST_F(ShellAssetsTest, EveryNamedChildIsDrawnOnItsFrame) {
    const Need needs[] = {
        {"main", 1, {"bar_content"}},
        {"main", 2, {"gameLayer", "remindLayer", "musicBt", "pauseBt"}},
        {"ShellBar", 1, {"Loader_txt", "loadbar", "loadbar.bar"}},
        {"KcSkin", 1, {"playBt"}},
        {"MRoleSkin", 1, {"pet1", "pet2", "pet3", "choiseRect", "playBt"}},
        {"DoorSkin", 1, {"handMc", "ms", "ms.d1", "ms.d2", "ms.d3", "ms.d4"}},
        {"LdSkin", 1, {}},
        {"WinSkin", 1, {"nextBt", "petMc"}},
        {"FailSkin", 1, {"replayBt"}},
        {"PauseSkin", 1, {"playBt"}},
        {"LevelPlaceholder", 1, {"homeBt", "petMc"}},
        {"HandOverClip", 1, {"bgclip"}},
        {"BrandIntroClip", 1, {"loaderbgMc"}},
        {"BrandIntroClip", 279, {"logo_btn", "more_btn", "play_btn", "loaderbgMc"}},
    };
    for (const auto& n : needs) {
        SCOPED_TRACE(std::string(n.symbol) + " frame " + std::to_string(n.frame));
        auto clip = make<MovieClip>(n.symbol);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(engine::run().library().hasSymbol(n.symbol));
        if (n.frame != 1) clip->gotoAndStop(n.frame);
        for (const char* p : n.paths) EXPECT_TRUE(clip->findPath(p)) << p;
    }
    // The preloader text is a text field, and the shell's bar has the two looks.
    auto bar = make<MovieClip>("ShellBar");
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::TextField>(bar->getChildByName("Loader_txt")));
    EXPECT_EQ(bar->totalFrames(), 2);
    // Frame counts the code relies on.
    EXPECT_EQ(make<MovieClip>("main")->totalFrames(), 2);
    EXPECT_EQ(make<MovieClip>("MRoleSkin")->child<MovieClip>("choiseRect")->totalFrames(), 3);
    EXPECT_EQ(make<MovieClip>("ShellPet")->totalFrames(), 3);
    EXPECT_EQ(make<MovieClip>("MusicButton")->totalFrames(), 2);
    EXPECT_EQ(make<MovieClip>("PauseButton")->totalFrames(), 2);
    EXPECT_EQ(make<MovieClip>("HandOverClip")->totalFrames(), 20);
    EXPECT_GE(make<MovieClip>("MUSICMc")->totalFrames(), 2);
    auto doors = make<engine::DisplayObjectContainer>("DoorSkinDoors");
    for (auto& d : doors->children())
        EXPECT_GE(std::dynamic_pointer_cast<MovieClip>(d)->totalFrames(), 2) << d->name;
}

}  // namespace
}  // namespace nimbleton::testing
