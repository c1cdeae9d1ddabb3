// Game1 on a headless app without the shell: the tasks, the counts, the countdown, pause and the
// end of the game. The shell's screens follow in the end-to-end tests of level 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/Bitmap.h"
#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/code/CountdownDisplay.h"
#include "game/code/Game1.h"
#include "game/code/SGame1.h"
#include "game/code/main.h"
#include "tests/game/code/TreatmentGameTest.h"

namespace nimbleton {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

class Game1Test : public testing::TreatmentGameTest<Game1> {
protected:
    Game1Test() : TreatmentGameTest("Game1", 2, 11, std::string(NIMBLETON_GEN_DIR) + "/../screens") {}

    using TreatmentGameTest::release;
    void release(Point p) {
        app->pointerUp(p.x, p.y);
        frames(1);
    }
    // A place on the game where nothing of the tasks lies (the wall).
    static Point wall() { return {1000, 470}; }

    std::vector<DisplayObjectPtr> named(const std::string& name) const {
        std::vector<DisplayObjectPtr> out;
        for (auto& c : game->children())
            if (c->name == name) out.push_back(c);
        return out;
    }
    MovieClipPtr body() const {
        auto pet = clip("pets")->child<MovieClip>("pet");
        return pet ? pet->child<MovieClip>("body") : nullptr;
    }
    void startTask(int n) { press(centre(clip("btTW" + std::to_string(n)))); }

    void touchSpots(size_t from, size_t to) {
        auto spots = named("mc1");
        for (size_t i = from; i < to; ++i) {
            move(wall());
            move(centre(spots[i]));
        }
    }
    // Picks up an item and brings it into the bin.
    void carryToBin(const DisplayObjectPtr& item) {
        move(centre(item));
        frames(12);  // the bin slides in
        move(centre(clip("penMc")->getChildByName("rect")));
    }
    // Counted wipe moves, row by row over the dirt, until `wanted` are counted or the dirt ends.
    // A coarse pass over the whole dirt first, then a fine one over what is left.
    void wipe(int wanted) {
        auto box = game->getChildByName("wtBox");
        for (double step : {115.0, 31.0})
            for (double y = 145; y < 740 && game->wtMoveCount < wanted; y += step)
                for (double x = 445; x < 840 && game->wtMoveCount < wanted; x += 27)
                    if (box->parent() && app->stage().objectUnderPointer(x, y) == box) move({x, y});
    }
};

TEST(CountdownDisplayTest, MinutesColonAndTwoDigitSeconds) {
    struct Case {
        int t;
        const char *m, *s;
    } cases[] = {{120, "02", "00"}, {75, "01", "15"}, {60, "01", "00"}, {9, "00", "09"}, {0, "00", "00"}};
    for (auto& c : cases) {
        auto t = CountdownDisplay::texts(c.t);
        EXPECT_EQ(t[0], c.m) << c.t;
        EXPECT_EQ(t[1], ":") << c.t;
        EXPECT_EQ(t[2], c.s) << c.t;
    }
}

TEST_F(Game1Test, StartsIdleWithThePetAndTwoMinutes) {
    EXPECT_EQ(shownTime(), "02:00");
    auto tf = game->child<engine::TextField>("timeTxt3");
    ASSERT_TRUE(tf);
    auto f = tf->getTextFormat();
    EXPECT_EQ(f.color.value_or(0), 0xFFFFFFu);
    EXPECT_EQ(f.size.value_or(0), 40);
    EXPECT_EQ(f.font.value_or(""), "FontHouse");
    EXPECT_EQ(clip("pets")->currentFrame(), 2);
    EXPECT_EQ(body()->currentFrame(), 1);
    EXPECT_FALSE(clip("tools")->visible);
    EXPECT_FALSE(clip("workSignMc")->visible);
    EXPECT_EQ(named("mc1").size(), 8u);
    EXPECT_EQ(named("mc2").size(), 5u);
    EXPECT_EQ(game->gameState, "normal");
    EXPECT_DOUBLE_EQ(clip("penMc")->x, 1656.8);
    screenshot("level1_game1_start");
}

TEST_F(Game1Test, CountdownLosesOnTheTickThatReachesZeroAndPauseStopsIt) {
    seconds(10);
    EXPECT_EQ(game->totalTimes, 110);
    EXPECT_EQ(shownTime(), "01:50");
    // New texts keep the field's own look under the countdown format.
    auto minutes = game->child<engine::TextField>("timeTxt1")->getTextFormat();
    EXPECT_EQ(minutes.align, engine::TextAlign::Right);
    EXPECT_GT(minutes.outlineWidth.value_or(0), 0);
    EXPECT_EQ(minutes.color.value_or(0), 0xFFFFFFu);
    game->pauseGame();
    game->pauseGame();  // the pause panel may ask twice
    seconds(20);
    EXPECT_EQ(game->totalTimes, 110);
    game->continueGame();
    seconds(45);
    EXPECT_EQ(shownTime(), "01:05");
    seconds(64);
    frames(28);
    EXPECT_EQ(game->totalTimes, 1);
    EXPECT_FALSE(game->disposed());
    frames(2);
    EXPECT_EQ(shownTime(), "00:00");
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(game->parent(), nullptr);
    game->continueGame();  // a game that ended is not restarted
    EXPECT_FALSE(game->timer->running());
}

TEST_F(Game1Test, TouchTaskCountsEachSpotOnceAcrossPresses) {
    startTask(1);
    EXPECT_EQ(game->gameState, "onGame");
    EXPECT_EQ(game->gameAimStr, "1");
    EXPECT_FALSE(clip("btTW1")->visible);
    EXPECT_TRUE(clip("tools")->visible);
    EXPECT_EQ(clip("tools")->currentFrame(), 1);
    EXPECT_EQ(clip("workSignMc")->currentFrame(), 1);
    EXPECT_EQ(body()->currentFrame(), 2);
    screenshot("level1_game1_task1");

    auto spots = named("mc1");
    move(centre(spots[0]));
    move(wall());
    move(centre(spots[0]));  // the same spot again
    EXPECT_EQ(game->count1, 1);
    EXPECT_EQ(sound->playCount("ClickSound"), 2u);  // the button and one spot
    touchSpots(1, 7);
    EXPECT_EQ(game->count1, 7);
    release();
    EXPECT_EQ(game->gameState, "normal");
    EXPECT_TRUE(clip("btTW1")->visible);
    EXPECT_FALSE(clip("tools")->visible);
    EXPECT_EQ(body()->currentFrame(), 1);

    startTask(1);
    touchSpots(7, 8);
    EXPECT_EQ(game->count1, 8);
    EXPECT_EQ(game->gameState, "normal");
    EXPECT_EQ(clip("btTW1")->currentFrame(), 2);
    EXPECT_FALSE(clip("btTW1")->mouseEnabled);
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_TRUE(sound->lastPlay("WorkDoneSound").has_value());
    EXPECT_FALSE(clip("tools")->visible);
    EXPECT_TRUE(clip("workSignMc")->visible);  // until the finger is lifted
    release();
    EXPECT_FALSE(clip("workSignMc")->visible);
    frames(12);
    EXPECT_EQ(std::dynamic_pointer_cast<MovieClip>(spots[7])->currentFrame(), 12);  // the touch animation ran
    // A done task button no longer reacts.
    press(centre(clip("btTW1")));
    EXPECT_EQ(game->gameState, "normal");
    release();
}

TEST_F(Game1Test, CarryTaskItemDroppedShortGoesBackAndTheBinCountsItemsIn) {
    auto items = named("mc2");
    startTask(2);
    move(centre(items[0]));
    EXPECT_TRUE(game->game2Sign);
    EXPECT_EQ(game->mouseMoveSign, "pz");
    EXPECT_FALSE(items[0]->visible);
    auto mov = clip("tools")->child<MovieClip>("mov");
    ASSERT_TRUE(mov);
    EXPECT_TRUE(mov->isPlaying());
    frames(12);
    EXPECT_NEAR(clip("penMc")->x, 1210, 0.01);
    screenshot("level1_game1_task2");
    release(wall());  // short of the bin
    EXPECT_TRUE(items[0]->visible);
    EXPECT_FALSE(game->game2Sign);
    EXPECT_EQ(game->count2, 0);
    EXPECT_DOUBLE_EQ(clip("penMc")->x, 1656.8);
    EXPECT_EQ(mov->currentFrame(), 1);

    startTask(2);
    for (size_t i = 0; i < 4; ++i) carryToBin(items[i]);
    EXPECT_EQ(game->count2, 4);
    EXPECT_EQ(clip("penMc")->currentFrame(), 5);
    EXPECT_FALSE(items[0]->visible);  // brought in: it stays hidden
    release();
    startTask(2);
    carryToBin(items[4]);
    EXPECT_EQ(game->count2, 5);
    EXPECT_EQ(clip("penMc")->currentFrame(), 6);
    EXPECT_EQ(clip("btTW2")->currentFrame(), 2);
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_EQ(sound->playCount("Game1Tool1Sound"), 6u);
    release();
}

TEST_F(Game1Test, WipeTaskErasesTheDirtAndCountsOnlyFreshPlaces) {
    auto dirtClip = clip("wtMc");
    ASSERT_TRUE(dirtClip);
    startTask(3);
    EXPECT_TRUE(game->wtDone);
    EXPECT_EQ(dirtClip->parent(), nullptr);
    auto box = game->child<engine::DisplayObjectContainer>("wtBox");
    ASSERT_TRUE(box);
    ASSERT_EQ(box->numChildren(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Bitmap>(box->getChildAt(0)));
    int before = game->dirt->countOpaque();
    EXPECT_GT(before, 20000);  // the drawn dirt is in the picture

    wipe(1);
    ASSERT_EQ(game->wtMoveCount, 1);
    Point first{app->stage().mouseX, app->stage().mouseY};
    EXPECT_LT(game->dirt->countOpaque(), before);
    EXPECT_EQ(game->dirt->getPixel32(int(first.x - 440), int(first.y - 140)) >> 24, 0u);
    // Back and forth over the wiped place counts nothing more.
    for (int i = 0; i < 4; ++i) {
        move({first.x + 30, first.y + 20});
        move(first);
    }
    EXPECT_EQ(game->wtMoveCount, 1);

    wipe(12);
    EXPECT_EQ(game->wtMoveCount, 12);
    screenshot("level1_game1_task3_half_wiped");
    release();
    startTask(3);  // the count stays over presses; the dirt is not drawn again
    EXPECT_EQ(game->wtMoveCount, 12);
    wipe(25);
    EXPECT_EQ(game->wtMoveCount, 25);
    EXPECT_EQ(game->getChildByName("wtBox"), nullptr);
    EXPECT_EQ(game->getChildByName("wtSpBg"), nullptr);
    EXPECT_EQ(clip("btTW3")->currentFrame(), 2);
    EXPECT_EQ(game->totalCount, 1);
    release();
}

TEST_F(Game1Test, ButtonsGrowUnderThePointerAndIgnorePressesDuringATask) {
    auto bt2 = clip("btTW2");
    move(centre(bt2));
    EXPECT_NEAR(bt2->scaleX, 1.2, 1e-9);
    move(wall());
    EXPECT_NEAR(bt2->scaleX, 1.0, 1e-9);
    startTask(1);
    // A second finger on another task button while the touch task runs.
    app->pointerDown(centre(bt2).x, centre(bt2).y);
    frames(1);
    EXPECT_EQ(game->gameAimStr, "1");
    EXPECT_TRUE(bt2->visible);
    release();
}

TEST_F(Game1Test, ThreeTasksDoNotWinTheSideGameAsFourthPartWinsOneSecondLater) {
    game->addCount();
    game->addCount();
    game->addCount();
    frames(90);
    EXPECT_FALSE(game->ended());
    EXPECT_TRUE(game->timer->running());

    press(centre(clip("btSG")));
    ASSERT_TRUE(game->sgame);
    EXPECT_EQ(game->sgame->parent(), game.get());
    EXPECT_EQ(game->getChildIndex(game->sgame.get()), game->numChildren() - 1);
    release();
    // The countdown runs on while the side game is open, on the screen as in the count.
    int before = game->totalTimes;
    std::string shownBefore = shownTime();
    frames(90);  // 3 s
    EXPECT_EQ(game->totalTimes, before - 3);
    EXPECT_NE(shownTime(), shownBefore);
    for (int i = 0; i < 5; ++i) game->sgame->addCount();
    EXPECT_EQ(clip("btSG")->currentFrame(), 2);
    EXPECT_FALSE(clip("btSG")->mouseEnabled);
    EXPECT_EQ(game->totalCount, 4);
    EXPECT_TRUE(game->ended());
    EXPECT_FALSE(game->timer->running());
    EXPECT_FALSE(game->mouseEnabled);
    int left = game->totalTimes;
    frames(29);
    EXPECT_FALSE(game->disposed());
    frames(2);
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(game->parent(), nullptr);
    EXPECT_EQ(game->totalTimes, left);
    EXPECT_TRUE(game->sgame->disposed());
}

TEST_F(Game1Test, HomeButtonLeavesWithPetZeroAndLevelOne) {
    main::levelId = 3;
    press(centre(clip("mainBt")));
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(main::petId, 0);
    EXPECT_EQ(main::levelId, 1);
    EXPECT_EQ(game->parent(), nullptr);
}

TEST_F(Game1Test, DisposeUndoesEverySubscription) {
    press(centre(clip("btSG")));
    release();
    auto side = game->sgame;
    ASSERT_TRUE(side);
    startTask(1);  // the side game covers the buttons: nothing starts
    EXPECT_EQ(game->gameState, "normal");
    game->dispose();
    for (const char* type : {"mouseDown", "mouseUp", "mouseOver", "mouseOut", "mouseMove"})
        EXPECT_FALSE(game->hasEventListener(type)) << type;
    EXPECT_FALSE(game->timer->running());
    EXPECT_FALSE(game->timer->hasEventListener("timer"));
    EXPECT_TRUE(side->disposed());
    EXPECT_FALSE(side->hasEventListener("mouseDown"));
    int left = game->totalTimes;
    frames(60);
    EXPECT_EQ(game->totalTimes, left);
}

}  // namespace
}  // namespace nimbleton
