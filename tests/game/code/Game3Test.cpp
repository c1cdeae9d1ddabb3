// Game3 on a headless app without the shell: tools 1 and 2 with their hit tests, tool 3 with its
// drop zone and 1.5 seconds of work into the side game, the countdown and the end of the game.
// The screenshots of each task state go to out/level3/.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "game/code/Game3.h"
#include "game/code/SGame3.h"
#include "game/code/main.h"
#include "tests/game/code/TreatmentGameTest.h"

namespace nimbleton {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

class Game3Test : public testing::TreatmentGameTest<Game3> {
protected:
    Game3Test() : TreatmentGameTest("Game3", 1, 3, std::string(NIMBLETON_SOURCE_DIR) + "/out/level3") {}

    static Point floor() { return {1000, 720}; }

    MovieClipPtr face(int n) const {
        return clip("pets")->child<MovieClip>("pet")->child<MovieClip>("face" + std::to_string(n));
    }
    MovieClipPtr target(int tool, int n) const {
        return clip("tool" + std::to_string(tool) + "Game")->child<MovieClip>("a" + std::to_string(n));
    }
    // Moves the dragged tool so that its probe (the whole tool or its rect) is centred on `at`.
    void probeOver(const MovieClipPtr& tool, const DisplayObjectPtr& probe, Point at) {
        Point c = centre(probe);
        move({at.x + tool->x - c.x, at.y + tool->y - c.y});
    }
    // Drags tool 3 into its zone; returns once it works there.
    void tool3IntoZone() {
        press(centre(clip("toolBt3")));
        move({400, 500});
        move(centre(clip("tool3Box")));
    }
};

TEST_F(Game3Test, StartsWithTheTargetsAtRestAndTwoMinutes) {
    EXPECT_EQ(shownTime(), "02:00");
    EXPECT_EQ(clip("pets")->currentFrame(), 1);
    EXPECT_TRUE(face(1)->visible);
    EXPECT_FALSE(face(2)->visible);
    EXPECT_FALSE(face(3)->visible);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(target(1, n)->currentFrame(), 25) << n;
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(target(2, n)->currentFrame(), 1) << n;
    for (const char* hidden : {"tool3", "tool3Box", "tool1Show", "tool2Show", "tool3Show"})
        EXPECT_FALSE(game->getChildByName(hidden)->visible) << hidden;
    for (const char* bt : {"toolBt1", "toolBt2", "toolBt3"}) {
        EXPECT_TRUE(game->reacts(bt)) << bt;
        EXPECT_EQ(clip(bt)->currentFrame(), 1) << bt;
    }
    frames(30);
    EXPECT_EQ(target(1, 1)->currentFrame(), 25);  // at rest, not playing on
    screenshot("level3_start");
}

TEST_F(Game3Test, ToolsOneAndTwoCountOneTargetPerMoveByTheirOwnHitTests) {
    struct Case {
        int tool, targets;
        bool wholeOutline;
        int first, second;  // two neighbours the widened probe covers at once
    } cases[] = {{1, 5, true, 3, 4}, {2, 8, false, 7, 8}};
    for (auto& c : cases) {
        SCOPED_TRACE("tool " + std::to_string(c.tool));
        std::string bt = "toolBt" + std::to_string(c.tool);
        auto tool = clip(bt);
        Point rest{tool->x, tool->y};
        press(centre(tool));
        EXPECT_DOUBLE_EQ(tool->scaleX, 0.5);
        EXPECT_TRUE(clip("tool" + std::to_string(c.tool) + "Show")->visible);
        auto probe = c.wholeOutline ? DisplayObjectPtr(tool) : tool->getChildByName("rect");
        ASSERT_TRUE(probe);
        // Over two targets at once: one per move, the lower number first.
        Point a = centre(target(c.tool, c.first)), b = centre(target(c.tool, c.second));
        probe->scaleX *= 8;  // wide enough to cover both
        probeOver(tool, probe, {(a.x + b.x) / 2, (a.y + b.y) / 2});
        EXPECT_TRUE(target(c.tool, c.first)->isPlaying());
        EXPECT_FALSE(target(c.tool, c.second)->isPlaying());
        probeOver(tool, probe, {(a.x + b.x) / 2 + 1, (a.y + b.y) / 2});
        EXPECT_TRUE(target(c.tool, c.second)->isPlaying());
        probe->scaleX /= 8;
        int& count = c.tool == 1 ? game->tool1Count : game->tool2Count;
        EXPECT_EQ(count, 2);
        screenshot("level3_tool" + std::to_string(c.tool));
        release();  // back to rest at full size; the count stays
        EXPECT_DOUBLE_EQ(tool->x, rest.x);
        EXPECT_DOUBLE_EQ(tool->scaleX, 1);
        EXPECT_FALSE(clip("tool" + std::to_string(c.tool) + "Show")->visible);
        press(centre(tool));
        for (int n = 1; n <= c.targets; ++n) probeOver(tool, probe, centre(target(c.tool, n)));
        EXPECT_EQ(count, c.targets);
        EXPECT_EQ(sound->playCount("GoodSound"), size_t(c.tool == 1 ? 5 : 13));
        EXPECT_EQ(tool->currentFrame(), 2);
        EXPECT_DOUBLE_EQ(tool->x, rest.x);  // the drag ended with the last target
        EXPECT_DOUBLE_EQ(tool->scaleX, 1);
        EXPECT_FALSE(game->reacts(bt));
        EXPECT_FALSE(game->dragging());
        release();
        frames(20);
        screenshot("level3_tool" + std::to_string(c.tool) + "_done");
    }
    EXPECT_EQ(game->totalCount, 2);
    EXPECT_EQ(sound->playCount("WorkDoneSound"), 2u);
    EXPECT_FALSE(game->ended());
}

TEST_F(Game3Test, ToolThreeOutsideItsZoneChangesNothingInsideItWorksThenOpensTheSideGame) {
    press(centre(clip("toolBt3")));
    EXPECT_TRUE(clip("tool3")->visible);
    EXPECT_TRUE(clip("tool3Box")->visible);
    EXPECT_TRUE(clip("tool3Show")->visible);
    EXPECT_FALSE(clip("toolBt3")->visible);
    EXPECT_EQ(clip("tool3")->child<MovieClip>("mov")->currentFrame(), 1);
    move(floor());
    screenshot("level3_tool3_dragged");
    release();
    EXPECT_FALSE(clip("tool3")->visible);
    EXPECT_FALSE(clip("tool3Box")->visible);
    EXPECT_TRUE(clip("toolBt3")->visible);
    EXPECT_TRUE(face(1)->visible);
    EXPECT_EQ(game->getChildByName("SGame3"), nullptr);

    tool3IntoZone();
    EXPECT_TRUE(game->tool3Working());
    EXPECT_FALSE(game->dragging());
    EXPECT_TRUE(face(2)->visible);
    EXPECT_FALSE(face(1)->visible);
    EXPECT_DOUBLE_EQ(clip("tool3")->x, 640);  // the working place we chose: the middle
    EXPECT_TRUE(clip("tool3")->child<MovieClip>("mov")->isPlaying());
    frames(10);
    screenshot("level3_tool3_working");
    release();  // lifting the finger now changes nothing
    EXPECT_TRUE(game->tool3Working());
    double start = engine::run().clock().nowMs() - 11 * 1000.0 / 30;
    ASSERT_TRUE([&] {
        for (int i = 0; i < 60 && !game->sgame; ++i) frames(1);
        return game->sgame != nullptr;
    }());
    EXPECT_NEAR(engine::run().clock().nowMs() - start, 1500, 40);
    EXPECT_TRUE(face(1)->visible);
    EXPECT_FALSE(face(2)->visible);
    EXPECT_FALSE(clip("tool3")->visible);
    EXPECT_FALSE(clip("tool3Box")->visible);
    EXPECT_FALSE(clip("tool3Show")->visible);
    EXPECT_EQ(game->sgame->parent(), game.get());
    EXPECT_EQ(SGame3::instanse, game->sgame.get());
    frames(20);
    screenshot("level3_side_game");

    // Closed early: the part stays open and the next one starts from 0.
    game->sgame->addCount();
    auto first = game->sgame;
    EXPECT_DOUBLE_EQ(clip("pets")->alpha, 0);  // the room under the side game is not drawn
    first->dispose();
    EXPECT_DOUBLE_EQ(clip("pets")->alpha, 1);  // and is drawn again once it has gone
    EXPECT_FALSE(game->getChildByName("roomTop")->visible);
    EXPECT_EQ(game->totalCount, 0);
    EXPECT_EQ(clip("toolBt3")->currentFrame(), 1);
    EXPECT_TRUE(game->reacts("toolBt3"));
    tool3IntoZone();
    release();
    frames(50);
    ASSERT_NE(game->sgame, first);
    EXPECT_EQ(game->sgame->count, 0);
    // The countdown display keeps counting while the side game is open.
    std::string before = shownTime();
    seconds(2);
    EXPECT_NE(shownTime(), before);
    for (int i = 0; i < 8; ++i) game->sgame->addCount();  // the eight needed
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_EQ(clip("toolBt3")->currentFrame(), 2);
    EXPECT_FALSE(game->reacts("toolBt3"));
}

TEST_F(Game3Test, TheThirdPartWithOneSecondLeftStopsTheCountdownAndWinsTwoSecondsLater) {
    seconds(118);
    ASSERT_TRUE([&] {
        for (int i = 0; i < 40 && game->totalTimes > 1; ++i) frames(1);
        return game->totalTimes == 1;
    }());
    game->addCount();
    game->addCount();
    game->addCount(true);
    EXPECT_TRUE(game->ended());
    EXPECT_FALSE(game->timer->running());
    EXPECT_TRUE(face(3)->visible);
    EXPECT_FALSE(face(1)->visible);
    EXPECT_FALSE(clip("mainBt")->hasEventListener("mouseDown"));
    screenshot("level3_won");
    frames(59);
    EXPECT_FALSE(game->disposed());
    EXPECT_EQ(game->totalTimes, 1);
    frames(2);
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(game->totalTimes, 1);
}

TEST_F(Game3Test, CountdownLosesAtZeroAndPauseStopsIt) {
    seconds(10);
    EXPECT_EQ(shownTime(), "01:50");
    game->pauseGame();
    game->pauseGame();
    seconds(20);
    EXPECT_EQ(game->totalTimes, 110);
    game->continueGame();
    seconds(109);
    frames(28);
    EXPECT_EQ(game->totalTimes, 1);
    EXPECT_FALSE(game->disposed());
    frames(3);
    EXPECT_EQ(shownTime(), "00:00");
    EXPECT_TRUE(game->disposed());
    game->continueGame();
    EXPECT_FALSE(game->timer->running());
}

TEST_F(Game3Test, HomeButtonAndDisposeUndoEverySubscription) {
    tool3IntoZone();
    frames(50);  // the side game is open
    auto side = game->sgame;
    ASSERT_TRUE(side);
    main::levelId = 3;
    side->dispose();
    press(centre(clip("toolBt1")));  // a drag in progress
    press(centre(clip("mainBt")));
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(main::levelId, 1);
    EXPECT_EQ(main::petId, 1);
    for (const char* type : {"mouseMove", "mouseUp"})
        EXPECT_FALSE(app->stage().hasEventListener(type)) << type;
    for (const char* bt : {"toolBt1", "toolBt2", "toolBt3", "mainBt"})
        EXPECT_FALSE(game->getChildByName(bt)->hasEventListener("mouseDown")) << bt;
    EXPECT_FALSE(game->timer->running());
    EXPECT_FALSE(game->timer->hasEventListener("timer"));
    EXPECT_EQ(game->parent(), nullptr);
}

}  // namespace
}  // namespace nimbleton
