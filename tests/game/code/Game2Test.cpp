// Game2 on a headless app without the shell: the two clocks, the unlock order of the tools, the
// eye tool, tool 4 with its notes, the side game and the end of the game. The screenshots of each
// task state go to out/level2/.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "game/code/Game2.h"
#include "game/code/MUSICMc.h"
#include "game/code/SGame2.h"
#include "game/code/main.h"
#include "tests/game/code/TreatmentGameTest.h"

namespace nimbleton {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

// Fixture for the whole of Game2. The two place helpers have an order: the cooling tool reacts
// only once the thermometer is on the pet, and the eye tool, tool 4 and the side game react only
// once the cooling tool has been on. So nearly every test starts with one or both of them.
class Game2Test : public testing::TreatmentGameTest<Game2> {
protected:
    Game2Test() : TreatmentGameTest("Game2", 2, 7, std::string(NIMBLETON_SOURCE_DIR) + "/out/level2") {}

    // The floor beside the table, away from the pet and the tools.
    static Point floor() { return {1000, 720}; }
    static Point petCentre() { return {640, 450}; }

    // Looks the part up afresh on each call. The pet must already hang under "pets", since the
    // chain goes through it without a check.
    MovieClipPtr petPart(const std::string& name) const {
        return clip("pets")->child<MovieClip>("pet")->child<MovieClip>(name);
    }
    MovieClipPtr eye(int n) const {
        return petPart("face1")->child<MovieClip>("eyeHurt")->child<MovieClip>("e" + std::to_string(n));
    }
    MovieClipPtr target(int n) const { return clip("tool4Game")->child<MovieClip>("a" + std::to_string(n)); }
    // A full press, move and release. The finger goes by way of the midpoint, so the game sees a
    // move on the way and not just a jump to the end: from (100, 700) to (640, 450) it passes
    // (370, 575).
    void drag(const std::string& tool, Point to) {
        press(centre(game->getChildByName(tool)));
        move({(to.x + app->stage().mouseX) / 2, (to.y + app->stage().mouseY) / 2});
        move(to);
        release();
    }
    // Also starts the temperature: from here wendu takes one step every 3 s, upwards while no
    // cooling tool is on.
    void placeThermometer() { drag("toolBt1", petCentre()); }
    void placeCooling() { drag("toolBt3", petCentre()); }
    // Runs until the temperature has taken its next step.
    void nextWenduStep() {
        // Goes frame by frame, so the caller stands on the very frame of the step. The limit of
        // 100 frames is about 3.3 s at 30 frames a second, just over one 3 s step, so the loop
        // also ends when the temperature stands still. A game that is lost on the step ends it
        // too.
        int before = game->wendu;
        for (int i = 0; i < 100 && game->wendu == before && !game->disposed(); ++i) frames(1);
    }
    // Picks the notes out by their type among the direct children of the game; those that have
    // drifted away and been removed no longer count.
    int notes() const {
        int n = 0;
        for (auto& c : game->children())
            if (std::dynamic_pointer_cast<MUSICMc>(c)) ++n;
        return n;
    }
};

// The lock shows in two ways: reacts() says no, and a real press on the button changes nothing.
TEST_F(Game2Test, StartsWithOnlyTheThermometerAndATemperatureThatDoesNotMove) {
    EXPECT_EQ(shownTime(), "02:00");
    EXPECT_EQ(clip("pets")->currentFrame(), 2);
    EXPECT_TRUE(petPart("face1")->visible);
    EXPECT_FALSE(petPart("face2")->visible);
    EXPECT_FALSE(clip("pets")->getChildByName("tool1")->visible);
    EXPECT_TRUE(clip("mouseSign1")->visible);
    EXPECT_FALSE(clip("mouseSign2")->visible);
    for (const char* hidden : {"tool2", "tool3", "tool4", "tool2Show", "tool4Show", "arrowTool3Mc"})
        EXPECT_FALSE(game->getChildByName(hidden)->visible) << hidden;
    EXPECT_FALSE(game->sgame->visible);
    screenshot("level2_start");

    // The later tools do not react yet; nothing measures the temperature.
    for (const char* locked : {"toolBt3", "toolBt2", "toolBt4", "toolBt5"}) {
        EXPECT_FALSE(game->reacts(locked)) << locked;
        press(centre(game->getChildByName(locked)));
        release();
    }
    EXPECT_FALSE(clip("tool2")->visible);
    EXPECT_EQ(game->getChildByName("SGame2"), nullptr);
    // With the thermometer on, a minute would bring 20 steps and the game would be lost at 35.
    // Here wendu must still be 20, while the countdown has run from 120 to 60.
    seconds(60);
    EXPECT_EQ(game->wendu, 20);
    EXPECT_EQ(sound->playCount("WarnSound"), 0u);
    EXPECT_EQ(game->totalTimes, 60);
}

// Without cooling the temperature climbs from 20 to 35 in 15 steps of 3 s, so the game is lost
// after 45 s. Each of these steps warns, the last one included, which makes 15 warnings.
TEST_F(Game2Test, ThermometerLeftAloneWarnsOnEveryTickAndLosesAtThirtyFive) {
    auto bt1 = clip("toolBt1");
    // Kept before the first drag, because the button itself moves with the finger. Both a failed
    // and a successful drop must bring it back to this place.
    Point rest{bt1->x, bt1->y};
    drag("toolBt1", floor());  // not on the pet: back to the tool bar
    EXPECT_DOUBLE_EQ(bt1->x, rest.x);
    EXPECT_DOUBLE_EQ(bt1->y, rest.y);
    EXPECT_TRUE(bt1->visible);
    EXPECT_FALSE(game->reacts("toolBt3"));

    press(centre(bt1));
    move({400, 420});
    move(petCentre());
    EXPECT_NEAR(bt1->x, 640, 0.01);  // the thermometer follows the finger
    screenshot("level2_thermometer_dragged");
    release();
    EXPECT_FALSE(bt1->visible);
    EXPECT_DOUBLE_EQ(bt1->x, rest.x);
    EXPECT_FALSE(game->reacts("toolBt1"));
    EXPECT_TRUE(game->reacts("toolBt3"));
    EXPECT_EQ(sound->playCount("GoodSound"), 1u);
    auto onPet = clip("pets")->child<MovieClip>("tool1");
    EXPECT_TRUE(onPet->visible);
    EXPECT_EQ(onPet->currentFrame(), 20);
    // The two displays run in opposite directions. The thermometer on the pet shows the frame
    // equal to wendu, while wenduMc shows 36 - wendu: 20 gives frame 16 and 21 gives frame 15.
    EXPECT_EQ(clip("wenduMc")->currentFrame(), 16);
    EXPECT_FALSE(clip("mouseSign1")->visible);
    EXPECT_TRUE(clip("mouseSign2")->visible);
    screenshot("level2_thermometer_on");

    double placed = engine::run().clock().nowMs();
    nextWenduStep();
    // The tolerance of 34 ms is one frame at 30 frames a second, since a tick can only be seen at
    // a frame's end.
    EXPECT_NEAR(engine::run().clock().nowMs() - placed, 3000, 34);
    EXPECT_EQ(game->wendu, 21);
    EXPECT_EQ(onPet->currentFrame(), 21);
    EXPECT_EQ(clip("wenduMc")->currentFrame(), 15);
    EXPECT_EQ(sound->playCount("WarnSound"), 1u);
    EXPECT_TRUE(clip("warnMc1")->visible);
    frames(4);
    screenshot("level2_too_hot_warning");
    frames(30);
    EXPECT_FALSE(clip("warnMc1")->visible);  // the sign hides itself after blinking
    // Thirteen steps, from 22 to 34. With the one at 21 that makes the 14 warnings expected below,
    // and the game must still be running.
    for (int t = 22; t <= 34; ++t) nextWenduStep();
    EXPECT_EQ(game->wendu, 34);
    EXPECT_EQ(sound->playCount("WarnSound"), 14u);
    EXPECT_FALSE(game->disposed());
    nextWenduStep();
    EXPECT_EQ(game->wendu, 35);
    EXPECT_EQ(sound->playCount("WarnSound"), 15u);
    EXPECT_TRUE(game->disposed());
    EXPECT_NEAR(engine::run().clock().nowMs() - placed, 45000, 34);
    EXPECT_EQ(game->parent(), nullptr);
}

// The way down is 19 steps, from 20 to 1, so the loss comes 57 s after the thermometer was placed.
// Unlike on the way up, only the last four steps warn.
TEST_F(Game2Test, CoolingToolLeftOnWarnsAtFourToOneAndLosesAtOne) {
    placeThermometer();
    double placed = engine::run().clock().nowMs();
    placeCooling();  // before the first step: the temperature falls from 20
    EXPECT_TRUE(game->wenduSign);
    EXPECT_TRUE(clip("tool3")->visible);
    EXPECT_FALSE(clip("toolBt3")->visible);
    EXPECT_FALSE(clip("mouseSign2")->visible);
    EXPECT_EQ(sound->playCount("Game2Sound"), 1u);
    for (const char* bt : {"toolBt2", "toolBt4", "toolBt5"}) EXPECT_TRUE(game->reacts(bt)) << bt;
    screenshot("level2_cooling_on");
    std::vector<int> warnedAt;
    while (!game->disposed() && game->wendu > 1) {
        // The count is taken before the step, so a value lands in warnedAt only if that very step
        // sounded the warning.
        size_t warns = sound->playCount("WarnSound");
        nextWenduStep();
        if (sound->playCount("WarnSound") > warns) warnedAt.push_back(game->wendu);
        if (game->wendu == 5) {
            EXPECT_FALSE(clip("arrowTool3Mc")->visible);
        }
        if (game->wendu == 4) {
            EXPECT_TRUE(clip("arrowTool3Mc")->visible);
            EXPECT_TRUE(clip("warnMc2")->visible);
            // Four frames are far less than the 90 of a step, so the picture can be taken without
            // missing a change of temperature.
            frames(4);
            screenshot("level2_too_cold_warning");
        }
    }
    EXPECT_EQ(warnedAt, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_TRUE(game->disposed());  // on the tick that reaches 1
    EXPECT_NEAR(engine::run().clock().nowMs() - placed, 57000, 34);
}

TEST_F(Game2Test, CoolingOffAtTenAndOnAgainAtTwelve) {
    placeThermometer();
    placeCooling();
    while (game->wendu > 10) nextWenduStep();
    // The tool is taken off by pressing tool3, the one lying on the pet; its button toolBt3 is
    // hidden meanwhile and comes back with this press.
    press(centre(clip("tool3")));  // taken off
    release();
    EXPECT_FALSE(game->wenduSign);
    EXPECT_FALSE(clip("tool3")->visible);
    EXPECT_TRUE(clip("toolBt3")->visible);
    EXPECT_TRUE(game->reacts("toolBt3"));
    std::vector<int> seen{game->wendu};
    nextWenduStep();
    seen.push_back(game->wendu);
    nextWenduStep();
    seen.push_back(game->wendu);
    placeCooling();
    nextWenduStep();
    seen.push_back(game->wendu);
    // Each step follows the state of the tool at that moment: up twice while it is off, down again
    // as soon as it is back on. All of it lies between the two warning ranges, hence no warning at
    // the end.
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 11}));
    EXPECT_EQ(sound->playCount("Game2Sound"), 2u);
    EXPECT_EQ(sound->playCount("WarnSound"), 0u);
}

TEST_F(Game2Test, TheEyeToolHealsBothEyesInOneDragOrInTwo) {
    for (bool oneDrag : {true, false}) {
        SCOPED_TRACE(oneDrag ? "one drag" : "two drags");
        // A new game for each pass, with fresh counters and sounds. The calls stay paired with
        // those of the test framework, which sets up before the body and tears down after it.
        TearDown();
        SetUp();
        placeThermometer();
        placeCooling();
        press(centre(clip("toolBt2")));
        EXPECT_TRUE(clip("tool2")->visible);
        EXPECT_TRUE(clip("tool2Show")->visible);
        EXPECT_FALSE(clip("toolBt2")->visible);
        auto rect = clip("tool2")->getChildByName("rect");
        // Moves the tool so that its hit area lies over the eye.
        auto over = [&](int n) {
            // The tool's origin follows the finger, but its hit area lies beside it, so the finger
            // must aim off by that distance. With the tool at (500, 400), the hit area centred on
            // (480, 430) and the eye at (620, 380), the finger goes to (640, 350). The places are
            // read on each call because the tool has moved since the last.
            Point at = centre(eye(n)), hit = centre(rect), tool{clip("tool2")->x, clip("tool2")->y};
            move({at.x + tool.x - hit.x, at.y + tool.y - hit.y});
        };
        over(1);
        EXPECT_EQ(game->tool2Count, 1);
        EXPECT_TRUE(eye(1)->isPlaying());
        EXPECT_TRUE(clip("tool2")->isPlaying());
        if (oneDrag) screenshot("level2_eye_tool");
        over(1);
        EXPECT_EQ(game->tool2Count, 1);  // an eye counts once
        if (!oneDrag) {
            release();
            EXPECT_FALSE(clip("tool2")->visible);
            EXPECT_TRUE(clip("toolBt2")->visible);
            // The button's frame tells how far the part is: 2 when it was begun and left, 3 when
            // it is done. The count of 1 lives on into the next drag.
            EXPECT_EQ(clip("toolBt2")->currentFrame(), 2);
            press(centre(clip("toolBt2")));
        }
        over(2);
        EXPECT_EQ(game->tool2Count, 2);
        EXPECT_EQ(game->totalCount, 1);
        EXPECT_FALSE(game->reacts("toolBt2"));
        EXPECT_EQ(sound->playCount("WorkDoneSound"), 1u);
        release();
        EXPECT_EQ(clip("toolBt2")->currentFrame(), 3);
        EXPECT_TRUE(clip("toolBt2")->visible);
        frames(20);
        if (oneDrag) screenshot("level2_eyes_healed");
    }
}

TEST_F(Game2Test, ToolFourCountsOneTargetPerMoveWithANoteAndMakesThePetGiggle) {
    placeThermometer();
    placeCooling();
    press(centre(clip("toolBt4")));
    auto tool = clip("tool4");
    EXPECT_TRUE(tool->visible);
    EXPECT_TRUE(clip("tool4Show")->visible);
    move(floor());
    EXPECT_TRUE(petPart("face1")->visible);
    auto rect = tool->getChildByName("rect");
    auto over = [&](Point at) {
        Point hit = centre(rect);
        move({at.x + tool->x - hit.x, at.y + tool->y - hit.y});
    };
    // Between the two feet: both overlap the hit area, one counts per move.
    Point between{(centre(target(2)).x + centre(target(3)).x) / 2, centre(target(2)).y};
    // The first move over both feet may count only one of them; the other is left for the next
    // move, even one of a single pixel.
    over(between);
    EXPECT_TRUE(rect->hitTestObject(*target(2)) && rect->hitTestObject(*target(3)));
    EXPECT_EQ(game->tool4Count, 1);
    EXPECT_EQ(notes(), 1);
    EXPECT_TRUE(tool->isPlaying());
    // The face looks at where the tool was before this move: now the pet giggles.
    over({between.x + 1, between.y});
    EXPECT_FALSE(petPart("face1")->visible);
    EXPECT_TRUE(petPart("face2")->visible);
    EXPECT_EQ(game->tool4Count, 2);
    EXPECT_EQ(notes(), 2);
    screenshot("level2_tool4_notes");
    over(centre(target(1)));
    EXPECT_EQ(game->tool4Count, 3);
    release();  // the giggle stays until the eye tool is lifted or tool 4 is done
    EXPECT_TRUE(petPart("face2")->visible);
    EXPECT_FALSE(tool->visible);
    // A second drag goes on from the count of 3, so two more targets complete the five.
    press(centre(clip("toolBt4")));
    over(centre(target(4)));
    over(centre(target(5)));
    EXPECT_EQ(game->tool4Count, 5);
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_FALSE(tool->visible);  // the drag ended with the fifth
    EXPECT_TRUE(petPart("face1")->visible);
    EXPECT_FALSE(petPart("face2")->visible);
    EXPECT_EQ(clip("toolBt4")->currentFrame(), 3);
    EXPECT_FALSE(game->reacts("toolBt4"));
    EXPECT_EQ(sound->playCount("GoodSound"), 6u);  // the thermometer and the five targets
    EXPECT_GT(notes(), 0);
    frames(25);
    EXPECT_EQ(notes(), 0);  // the notes drift away and go
    screenshot("level2_tool4_done");
    release();
}

// The countdown runs on under the open side game, and only its text stands still. Closing the side
// game must therefore show the time that has really passed, not the frozen one.
TEST_F(Game2Test, TheSideGameFreezesTheDisplayButNotTheTimeAndReopensFresh) {
    placeThermometer();
    placeCooling();
    seconds(2);
    press(centre(clip("toolBt5")));
    release();
    auto first = game->sgame;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), game.get());
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(game->getChildIndex(first.get()), game->numChildren() - 1);
    std::string frozen = shownTime();
    seconds(10);
    EXPECT_EQ(shownTime(), frozen);
    int left = game->totalTimes;
    screenshot("level2_side_game");
    EXPECT_TRUE(game->getChildByName("roomTop")->visible);  // the room under the side game is not drawn
    EXPECT_DOUBLE_EQ(clip("pets")->alpha, 0);
    first->count = 4;  // part way, then closed
    first->dispose();
    EXPECT_FALSE(game->getChildByName("roomTop")->visible);  // and is drawn again once it has gone
    EXPECT_DOUBLE_EQ(clip("pets")->alpha, 1);
    EXPECT_EQ(game->totalTimes, left);
    // Written without a leading zero, so it holds while 70 to 119 seconds are left; little more
    // than 12 s have gone here. With 107 left the text is "01:47".
    EXPECT_EQ(shownTime(), "01:" + std::to_string(left - 60));  // the true time at once
    EXPECT_EQ(clip("toolBt5")->currentFrame(), 2);
    EXPECT_EQ(game->totalCount, 0);
    press(centre(clip("toolBt5")));
    release();
    auto second = game->sgame;
    // Every opening makes a new side game, so the 4 counted in the closed one are lost and the
    // count starts from 0.
    ASSERT_NE(second, first);
    EXPECT_EQ(second->count, 0);
    second->count = 5;     // one of the six targets left
    game->addCount(true);  // as the side game does on its sixth target
    EXPECT_EQ(clip("toolBt5")->currentFrame(), 3);
    EXPECT_FALSE(game->reacts("toolBt5"));
    second->dispose();
    // A part that is done stays done when the cooling tool goes on again.
    press(centre(clip("tool3")));
    release();
    // Putting the cooling tool on is what unlocked the buttons in the first place, so a second
    // time could wrongly wake a finished one.
    placeCooling();
    EXPECT_FALSE(game->reacts("toolBt5"));
    EXPECT_EQ(clip("toolBt5")->currentFrame(), 3);
}

// At 34 the next step would lose the game. The win must stop the temperature as well as the
// countdown, or the loss would come within the two seconds before the game closes.
TEST_F(Game2Test, TheThirdPartAtThirtyFourWinsTwoSecondsLaterAndStopsBothClocks) {
    placeThermometer();
    while (game->wendu < 34) nextWenduStep();
    ASSERT_EQ(game->wendu, 34);
    game->addCount();
    game->addCount();
    EXPECT_FALSE(game->ended());
    game->addCount(true);
    EXPECT_TRUE(game->ended());
    EXPECT_FALSE(game->timer->running());
    EXPECT_FALSE(game->wenduTimer->running());
    int left = game->totalTimes;
    // 59 frames are just under 2 s and the two after them just over, so the end is caught from
    // both sides.
    frames(59);
    EXPECT_FALSE(game->disposed());
    EXPECT_EQ(game->wendu, 34);
    frames(2);
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(game->totalTimes, left);
    EXPECT_EQ(game->parent(), nullptr);
}

TEST_F(Game2Test, CountdownLosesAtZeroPauseStopsOnlyTheCountdown) {
    placeThermometer();
    placeCooling();
    game->pauseGame();
    game->pauseGame();
    // Three steps of 3 s take the temperature from 20 to 17; the extra 0.05 s makes sure that the
    // third has happened.
    seconds(9.05);
    EXPECT_EQ(game->totalTimes, 120);
    EXPECT_EQ(game->wendu, 17);  // the temperature ran on behind the panel
    game->continueGame();
    // Cooling on and off keeps the temperature in range while the countdown runs out.
    while (!game->disposed()) {
        // Off at 6 and on again at 18 leaves a wide band between, so the tool is not switched at
        // every step, and the temperature stays clear of both losing ends, 1 and 35.
        if (game->wendu <= 6 && game->wenduSign) {
            press(centre(clip("tool3")));
            release();
        } else if (game->wendu >= 18 && !game->wenduSign) {
            placeCooling();
        }
        nextWenduStep();
        if (game->totalTimes == 1) {
            EXPECT_EQ(shownTime(), "00:01");
        }
    }
    EXPECT_EQ(game->totalTimes, 0);
    EXPECT_EQ(shownTime(), "00:00");
    // A continue that arrives after the end must not set the countdown going again.
    game->continueGame();
    EXPECT_FALSE(game->timer->running());
}

TEST_F(Game2Test, HomeButtonLeavesForThePetChoiceAtLevelOne) {
    // Set to something other than 1, so that the reset by the home button can be seen.
    main::levelId = 2;
    press(centre(clip("mainBt")));
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(main::levelId, 1);
    EXPECT_EQ(main::petId, 2);
}

TEST_F(Game2Test, DisposeUndoesEverySubscription) {
    placeThermometer();
    placeCooling();
    press(centre(clip("toolBt4")));  // a drag in progress
    // Held here so that it can still be asked after the game is gone. It was never opened, yet the
    // game must dispose of it too.
    auto side = game->sgame;
    game->dispose();
    for (const char* type : {"mouseMove", "mouseUp", "mouseDown"})
        EXPECT_FALSE(app->stage().hasEventListener(type)) << type;
    for (const char* bt : {"toolBt1", "toolBt2", "toolBt3", "toolBt4", "toolBt5", "tool3", "mainBt"})
        EXPECT_FALSE(game->getChildByName(bt)->hasEventListener("mouseDown")) << bt;
    EXPECT_FALSE(game->hasEventListener("mouseOver"));
    EXPECT_FALSE(game->timer->running());
    EXPECT_FALSE(game->wenduTimer->running());
    EXPECT_FALSE(game->timer->hasEventListener("timer"));
    EXPECT_FALSE(game->wenduTimer->hasEventListener("timer"));
    EXPECT_TRUE(side->disposed());
    int left = game->totalTimes, wendu = game->wendu;
    // 200 frames are over 6 s, time for two temperature steps and six seconds of countdown if
    // either clock were still running.
    frames(200);
    EXPECT_EQ(game->totalTimes, left);
    EXPECT_EQ(game->wendu, wendu);
}

}  // namespace
}  // namespace nimbleton
