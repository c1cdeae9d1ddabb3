// Screenshots of the shell's screens that the scripted flow does not reach on its own (the result
// and pause panels over a level, the loading screen while an interstitial is awaited, the stand-in
// level, the music notes), written for people to look at.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/code/LdSkin.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using nimbleton::main;

class ShellScreensTest : public ShellE2E {
protected:
    void clearLayer() {
        for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
    }
    void shoot(const std::string& name) {
        frames(40);  // the mask is gone and short animations have settled
        EXPECT_FALSE(h->player().screenshot(name).empty()) << name;
        expectDrawn(name);
    }
    // What the picture shows: no black mask left over it, and a panel or screen in the middle that
    // differs from the scene at the edge, drawn in more than a handful of colours.
    void expectDrawn(const std::string& name) {
        auto& b = h->backend();
        uint32_t middle = b.pixel(640, 384) & 0xFFFFFF, corner = b.pixel(12, 12) & 0xFFFFFF;
        EXPECT_NE(middle, 0u) << name << ": black in the middle";
        EXPECT_NE(middle, corner) << name << ": the middle looks like the edge";
        std::set<uint32_t> colours;
        for (int y = 0; y < 768; y += 24)
            for (int x = 0; x < 1280; x += 24) colours.insert(b.pixel(x, y) & 0xFFFFFF);
        EXPECT_GT(colours.size(), 12u) << name;
    }
};

TEST_F(ShellScreensTest, ResultPausePlaceholderLoadingAndNotes) {
    auto ads = std::make_shared<SimulatedAds>(adsSdk);
    startGame();
    // The bar's waiting look, which this build's gate leaves at once (it settles on its first frame).
    frames(2);
    shell().bar_content()->gotoAndStop(2);
    frames(10);
    EXPECT_FALSE(h->player().screenshot("shell_startup_waiting").empty());
    shell().bar_content()->gotoAndStop(1);
    ASSERT_TRUE(waitFor("KcSkin"));
    main::petId = 2;

    clearLayer();
    main::levelId = 2;
    shell().addGameContent("Game2");
    shoot("shell_placeholder_level2");
    shell().addGameContent("WinSkin");
    shoot("menu_win");
    clearLayer();
    shell().addGameContent("Game2");
    shell().addGameContent("FailSkin");
    shoot("menu_fail");
    clearLayer();
    shell().addGameContent("DoorSkin");
    frames(31);
    ASSERT_TRUE(h->player().tap("pauseBt"));
    shoot("menu_pause_doors");
    ASSERT_TRUE(h->player().tap("remindLayer.PauseSkin.playBt"));

    // The loading screen stays on view while its interstitial is awaited.
    clearLayer();
    nimbleton::LdSkin::adCounter = 2;
    main::levelId = 3;
    shell().addGameContent("LdSkin");
    ASSERT_TRUE(screen("LdSkin"));
    shoot("menu_loading");
    ads->answer(false);
    EXPECT_TRUE(screen("Game3"));

    // Music notes drifting up from the middle of the screen.
    clearLayer();
    shell().addGameContent("DoorSkin");
    frames(31);
    for (int i = 0; i < 8; ++i) {
        auto note = engine::run().library().create("MUSICMc");
        note->x = 520 + 30 * i;
        note->y = 420 + (i % 3) * 30;
        note->scaleX = note->scaleY = 1.4;
        layer()->addChild(note);
        frames(2);
    }
    frames(4);
    EXPECT_FALSE(h->player().screenshot("shell_music_notes").empty());
}

}  // namespace
}  // namespace e2e
