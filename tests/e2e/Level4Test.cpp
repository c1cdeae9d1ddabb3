// Level 4 end to end on the headless player: through the cover, the pet choice and the fourth door
// into Game4, dressing as a child does it, the pause panel, the show with the ad banner hidden, the
// saved picture and the print, more games, and the replay to the cover with level 1. The whole road
// through all four levels runs once the second and third treatment games are in the game.
// Screenshots of dressing and show and the saved picture go to out/level4/.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/device/TestPrinter.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/display/MovieClip.h"
#include "game/code/Game4.h"
#include "game/code/LdSkin.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using nimbleton::Game4;
using nimbleton::main;

const std::filesystem::path kOut = std::filesystem::path(NIMBLETON_SOURCE_DIR) / "out" / "level4";

class Level4Test : public ShellE2E {
protected:
    void SetUp() override {
        std::filesystem::create_directories(kOut);
        engine::setLogSink([this](const std::string& line, bool) { logLines.push_back(line); });
    }
    void TearDown() override {
        ShellE2E::TearDown();
        engine::setLogSink(nullptr);
    }
    // A start whose save dialog and printer the test answers and reads.
    void startWithTestDialogAndPrinter() {
        dialog = std::make_shared<engine::TestSaveDialog>();
        printer = std::make_shared<engine::TestPrinter>();
        HarnessOptions o = options();
        o.screenshotDir = kOut.string();
        o.saveDialog = dialog;
        o.printer = printer;
        start(std::move(o));
    }
    // From the cover through the pet choice to the door of the current level, into its screen.
    bool throughTheDoor(int pet, const std::string& screenName) {
        if (!waitFor("DoorSkin", 200)) return false;
        frames(31);
        int door = main::levelId;
        if (!h->player().tap("gameLayer.DoorSkin.ms.d" + std::to_string(door))) return false;
        return waitFor(screenName, 200);
    }
    bool fromTheCover(int pet) {
        if (!waitFor("KcSkin")) return false;
        tapAfterMask("gameLayer.KcSkin.playBt");
        if (!waitFor("MRoleSkin", 60)) return false;
        tapAfterMask("gameLayer.MRoleSkin.pet" + std::to_string(pet));
        return h->player().tap("gameLayer.MRoleSkin.playBt");
    }
    bool tap(const std::string& path) { return h->player().tap("gameLayer.Game4." + path); }
    bool logged(const std::string& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Dressing and show as a child plays them; returns the screen.
    std::shared_ptr<Game4> dressAndShow() {
        auto game = std::dynamic_pointer_cast<Game4>(screen("Game4"));
        if (!game) return nullptr;
        frames(35);
        h->player().screenshot("level4_start");
        EXPECT_TRUE(tap("toolBox.rightBt"));
        EXPECT_TRUE(tap("toolBox.box.con.yf4"));
        EXPECT_TRUE(tap("toolBox.bts.bt2"));
        EXPECT_TRUE(tap("toolBox.box.con.ts3"));
        EXPECT_TRUE(tap("toolBox.bts.bt3"));
        EXPECT_TRUE(tap("toolBox.box.con.wj1"));
        // The head piece a little to the side, a size bigger and turned.
        engine::Rect hat = game->ts()->getBounds(nullptr);
        double hx = hat.x + hat.width / 2, hy = hat.y + hat.height / 2;
        h->player().drag(hx, hy, hx + 30, hy - 10, 6);
        EXPECT_TRUE(game->tools()->visible);
        EXPECT_TRUE(h->player().tap("tools.t1"));
        EXPECT_TRUE(h->player().tap("tools.t4"));
        frames(3);
        h->player().screenshot("level4_dressing");
        EXPECT_TRUE(tap("bts.showBt"));
        frames(45);
        h->player().screenshot("level4_show");
        return game;
    }

    std::shared_ptr<engine::TestSaveDialog> dialog;
    std::shared_ptr<engine::TestPrinter> printer;
    std::vector<std::string> logLines;
};

TEST_F(Level4Test, DressedShownSavedPrintedAndReplayedToTheCover) {
    auto ads = std::make_shared<SimulatedAds>(adsSdk);
    startWithTestDialogAndPrinter();
    ASSERT_TRUE(waitFor("KcSkin"));
    ASSERT_TRUE(h->player().runLine("level 4"));
    // The cover's interstitial is answered as soon as it is asked for.
    frames(31);
    ASSERT_TRUE(h->player().tap("gameLayer.KcSkin.playBt"));
    frames(95);  // the loading clip's bar fills, then the test ad covers everything
    if (!screen("MRoleSkin")) ads->answer(ads->shown() > 0);
    ASSERT_TRUE(waitFor("MRoleSkin", 200));
    frames(70);  // the loading clip and the black cover fade
    tapAfterMask("gameLayer.MRoleSkin.pet3");
    ASSERT_TRUE(h->player().tap("gameLayer.MRoleSkin.playBt"));
    ASSERT_TRUE(throughTheDoor(3, "Game4"));

    // The pause panel still opens here, with nothing to pause.
    frames(31);
    ASSERT_TRUE(h->player().tap("pauseBt"));
    ASSERT_TRUE(
        h->runUntil([&] { return shell().remindLayer()->getChildByName("PauseSkin") != nullptr; }, 60));
    frames(10);
    ASSERT_TRUE(h->player().tap("remindLayer.PauseSkin.playBt"));
    frames(5);

    auto game = dressAndShow();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->pets()->currentFrame(), 3);
    EXPECT_TRUE(game->showMode());
    EXPECT_TRUE(logged("showing chartboost"));
    EXPECT_FALSE(shell().adMob->bannerVisible());

    std::filesystem::path saved = kOut / "Nimbleton.jpg";
    std::filesystem::remove(saved);
    dialog->reply(engine::TestSaveDialog::Reply::Choose, saved);
    ASSERT_TRUE(tap("bts.saveBt"));
    frames(3);
    ASSERT_TRUE(std::filesystem::exists(saved));
    SDL_Surface* pic = IMG_Load(saved.c_str());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->w, 1280);
    EXPECT_EQ(pic->h, 768);
    IMG_SavePNG(pic, (kOut / "level4_saved_picture.png").c_str());
    SDL_FreeSurface(pic);

    ASSERT_TRUE(tap("bts.printfBt"));
    frames(3);
    EXPECT_EQ(printer->jobs().size(), 1u);

    ASSERT_TRUE(tap("bts.moreBt"));
    frames(3);
    EXPECT_TRUE(logged("cliecked on more button"));
    EXPECT_TRUE(logged("btnLinkHandler called"));
    h->player().key(engine::Keys::BACK);  // the more-games list covers the screen: back closes it
    frames(3);

    ASSERT_TRUE(tap("bts.replayBt"));
    ASSERT_TRUE(waitFor("KcSkin", 60));
    EXPECT_FALSE(screen("Game4"));
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(main::levelId, 1);
    EXPECT_EQ(nimbleton::LdSkin::adCounter, 1);
    // The palette left with its screen.
    EXPECT_FALSE(game->tools()->stage());
}

TEST_F(Level4Test, FromAFreshStartThroughAllFourLevelsAndBackToTheCover) {
    startWithTestDialogAndPrinter();
    for (const char* level : {"Game2", "Game3"})
        if (nimbleton::ScreenRegistry::isPlaceholder(level))
            GTEST_SKIP() << level
                         << " is not in the game yet; the road through all four levels runs once it is";
    ASSERT_TRUE(fromTheCover(1));
    // Each treatment level is reached through its door and left through the win it reaches at its
    // end (the plays themselves are the treatment levels' own tests); then the next door opens.
    for (int level = 1; level <= 3; ++level) {
        std::string name = "Game" + std::to_string(level);
        ASSERT_TRUE(throughTheDoor(1, name)) << name;
        frames(31);
        auto game = screen(name);
        game->removeFromParent();
        shell().addGameContent("WinSkin");
        ASSERT_TRUE(waitFor("WinSkin", 60));
        tapAfterMask("gameLayer.WinSkin.nextBt");
        EXPECT_EQ(main::levelId, level + 1);
    }
    ASSERT_TRUE(throughTheDoor(1, "Game4"));
    ASSERT_TRUE(dressAndShow());
    ASSERT_TRUE(tap("bts.replayBt"));
    ASSERT_TRUE(waitFor("KcSkin", 60));
    EXPECT_EQ(main::levelId, 1);
}

}  // namespace
}  // namespace e2e
