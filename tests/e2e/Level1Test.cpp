// Level 1 end to end on the headless player: from the cover through the pet choice and the doors
// into Game1, the three tasks and the side game done as a child does them, the win screen and the
// next door; the countdown that loses the level; the pause panel that stops the count.
#include <gtest/gtest.h>

#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "game/code/CaoSkin.h"
#include "game/code/Game1.h"
#include "game/code/SGame1.h"
#include "tests/e2e/TreatmentE2E.h"

namespace e2e {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::Point;
using nimbleton::Game1;
using nimbleton::main;

// Each test starts with reachLevel1, which leaves the game running with one second already
// counted. The task helpers then drive the pointer and assert nothing themselves, so the tests
// check the counters on the Game1 they hold.
class Level1Test : public TreatmentE2E {
protected:
    // A fresh start to level 1 with the pet chosen; returns the game once the mask has gone.
    std::shared_ptr<Game1> reachLevel1(int pet) {
        // Null comes back as soon as a screen does not appear, so callers must assert the result
        // before using it.
        startGame();
        if (!waitFor("KcSkin")) return nullptr;
        tapAfterMask("gameLayer.KcSkin.playBt");
        if (!waitFor("MRoleSkin", 5)) return nullptr;
        tapAfterMask("gameLayer.MRoleSkin.pet" + std::to_string(pet));
        if (!h->player().tap("gameLayer.MRoleSkin.playBt") || !waitFor("DoorSkin", 5)) return nullptr;
        tapAfterMask("gameLayer.DoorSkin.ms.d1");
        if (!waitFor("Game1", 60)) return nullptr;
        // Taken before the 31 frames below, so durations measured from it include the second spent
        // behind the mask.
        startedAt = now();
        auto game = std::dynamic_pointer_cast<Game1>(screen("Game1"));
        frames(31);
        return game;
    }
    engine::App& app() { return h->app(); }
    // Several children share one name, so all matches are collected. The result is a separate
    // list, so callers can go through it while the game changes its own children.
    std::vector<DisplayObjectPtr> named(Game1& game, const std::string& name) {
        std::vector<DisplayObjectPtr> out;
        for (auto& c : game.children())
            if (c->name == name) out.push_back(c);
        return out;
    }

    void touchTask(Game1& game) {
        press(centre(game.getChildByName("btTW1")));
        for (auto& spot : named(game, "mc1")) {
            // Returning to this point first means each spot is entered by a fresh move, not by a
            // slide from the spot before.
            move({1000, 470});
            move(centre(spot));
        }
        h->player().screenshot("level1_e2e_touch_done");
        release();
    }
    // The button stays down for all items; each is picked up and dropped by moving alone.
    void carryTask(Game1& game) {
        press(centre(game.getChildByName("btTW2")));
        for (auto& item : named(game, "mc2")) {
            move(centre(item));
            frames(10);  // the bin slides in
            // The position is read only after the wait, because the bin has moved by then.
            move(centre(game.child<MovieClip>("penMc")->getChildByName("rect")));
        }
        release();
    }
    void wipeTask(Game1& game) {
        press(centre(game.getChildByName("btTW3")));
        auto box = game.getChildByName("wtBox");
        // A coarse sweep of six rows (y 145 to 720) comes first, then a fine one 31 apart for what
        // is left. Both stop once the box has lost its parent.
        for (double step : {115.0, 31.0})
            for (double y = 145; y < 740 && box->parent(); y += step)
                for (double x = 445; x < 840 && box->parent(); x += 27)
                    if (app().stage().objectUnderPointer(x, y) == box) move({x, y});
        release();
    }
    // The net chases the insects that show until five are caught.
    bool sideGame(Game1& game) {
        press(centre(game.getChildByName("btSG")));
        release();
        auto side = game.sgame;
        if (!side) return false;
        frames(31);
        h->player().screenshot("level1_e2e_sgame1");
        // The limit of 900 passes makes a stuck game return false instead of hanging the test.
        for (int i = 0; i < 30 * 30 && side->count < 5; ++i) {
            bool chased = false;
            for (auto& c : side->child<MovieClip>("con")->children()) {
                auto tuft = std::dynamic_pointer_cast<nimbleton::CaoSkin>(c);
                auto chong = tuft ? tuft->getChildByName("chong") : nullptr;
                if (!chong || tuft->gameOver) continue;
                move(centre(chong));
                chased = true;
                // One move per pass: the children are read again next time, since a catch may
                // change them.
                break;
            }
            // With no insect to chase, time has to move on for the next one to show.
            if (!chased) frames(1);
        }
        return side->count >= 5;  // five insects
    }

    double startedAt = 0;
};

TEST_F(Level1Test, WonByTheThreeTasksAndTheSideGame) {
    auto game = reachLevel1(1);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->child<MovieClip>("pets")->currentFrame(), 1);
    EXPECT_EQ(shownTime(*game), "01:59");  // a second went by behind the mask
    h->player().screenshot("level1_e2e_start");

    touchTask(*game);
    carryTask(*game);
    wipeTask(*game);
    EXPECT_EQ(game->count1, 8);
    EXPECT_EQ(game->count2, 5);
    EXPECT_EQ(game->wtMoveCount, 25);
    EXPECT_EQ(game->totalCount, 3);
    for (const char* bt : {"btTW1", "btTW2", "btTW3"})
        EXPECT_EQ(game->child<MovieClip>(bt)->currentFrame(), 2) << bt;
    // Two seconds, twice the delay between the fourth part and the win screen, so a win given too
    // early would show here.
    frames(60);
    EXPECT_TRUE(screen("Game1"));  // three tasks alone do not win
    h->player().screenshot("level1_e2e_tasks_done");

    ASSERT_TRUE(sideGame(*game));
    double done = now();
    EXPECT_EQ(game->totalCount, 4);
    EXPECT_EQ(game->child<MovieClip>("btSG")->currentFrame(), 2);
    // 25 frames are about 833 ms, still short of the 1000 ms after which the win screen comes.
    frames(25);
    h->player().screenshot("level1_e2e_sgame1_done");
    EXPECT_FALSE(screen("WinSkin"));
    ASSERT_TRUE(waitFor("WinSkin", 20));
    // The tolerance is one frame at 30 frames a second, 33.3 ms rounded up.
    EXPECT_NEAR(now() - done, 1000, 34);
    EXPECT_FALSE(screen("Game1"));
    // The test's own pointer keeps the game readable after its screen has gone.
    EXPECT_TRUE(game->disposed());
    EXPECT_TRUE(h->sound().lastPlay("LevelUpSound").has_value());
    frames(31);
    h->player().screenshot("level1_e2e_won");
    ASSERT_TRUE(h->player().tap("gameLayer.WinSkin.nextBt"));
    ASSERT_TRUE(waitFor("DoorSkin", 5));
    EXPECT_EQ(main::levelId, 2);
    EXPECT_EQ(main::petId, 1);
}

TEST_F(Level1Test, LostOnTheTickThatReachesZeroWhenNothingIsDone) {
    auto game = reachLevel1(3);
    ASSERT_TRUE(game);
    // From 119 left, 117 seconds bring the count to about 2, so the last ticks can be watched
    // singly.
    seconds(117);
    ASSERT_TRUE(screen("Game1"));
    ASSERT_TRUE(h->runUntil([&] { return game->totalTimes == 1; }, 90));
    EXPECT_EQ(shownTime(*game), "00:01");
    EXPECT_FALSE(screen("FailSkin"));
    ASSERT_TRUE(h->runUntil([&] { return screen("FailSkin") != nullptr; }, 40));
    // The fail screen comes with the 120th tick, two minutes after the game started.
    EXPECT_NEAR(now() - startedAt, 120000, 34);
    EXPECT_EQ(game->totalTimes, 0);
    EXPECT_EQ(shownTime(*game), "00:00");
    EXPECT_FALSE(screen("Game1"));
    EXPECT_TRUE(h->sound().lastPlay("FailSound").has_value());
    frames(31);
    h->player().screenshot("level1_e2e_lost");
    ASSERT_TRUE(h->player().tap("gameLayer.FailSkin.replayBt"));
    ASSERT_TRUE(waitFor("DoorSkin", 5));
    EXPECT_EQ(main::levelId, 1);
}

TEST_F(Level1Test, ThePausePanelStopsTheCount) {
    auto game = reachLevel1(2);
    ASSERT_TRUE(game);
    seconds(20);
    int left = game->totalTimes;
    ASSERT_TRUE(h->player().tap("pauseBt"));
    ASSERT_TRUE(
        h->runUntil([&] { return shell().remindLayer()->getChildByName("PauseSkin") != nullptr; }, 5));
    h->player().screenshot("level1_e2e_paused");
    seconds(10);
    EXPECT_EQ(game->totalTimes, left);
    ASSERT_TRUE(h->player().tap("remindLayer.PauseSkin.playBt"));
    // The extra tenth makes sure the fifth tick has fallen: 99 left stays 99 through the pause,
    // then becomes 94.
    seconds(5.1);
    EXPECT_EQ(game->totalTimes, left - 5);
    EXPECT_TRUE(screen("Game1"));
}

}  // namespace
}  // namespace e2e
