// The year wheel: its first form, steps by the arrows (pressed and held) and by dragging, the year
// limit, a new ageAdult, and the listeners it leaves behind (none).
#include <gtest/gtest.h>

#include "game/privacy/elements/VelScroll.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

constexpr int Y = 2025;  // the test device's year

std::string lines(int a, const std::string& b, const std::string& c) {
    return std::to_string(a) + "\n" + b + "\n" + c + "\n";
}

std::shared_ptr<VelScroll> addWheel(PopupTestApp& t) {
    auto w = t.add<VelScroll>("scroll_a");
    w->x = -193;
    w->y = -118;
    return w;
}

TEST(YearWheelTest, FirstFormAndTheFirstStep) {
    struct Case {
        const char* arrow;
        std::string shown;
        int yearUser;
    };
    const Case cases[] = {
        // The first step up only brings the shown year into the middle.
        {"btnUp", lines(Y - 19, std::to_string(Y - 18), std::to_string(Y - 17)), Y - 18},
        {"btnDown", lines(Y - 18, std::to_string(Y - 17), std::to_string(Y - 16)), Y - 17},
    };
    for (const auto& c : cases) {
        PopupTestApp t;
        auto w = addWheel(t);
        ASSERT_TRUE(w->prepared() && w->mc);
        EXPECT_EQ(w->yearUser, Y - 18);
        EXPECT_EQ(w->shownText(), lines(Y - 18, "---", std::to_string(Y - 17)));
        EXPECT_EQ(t.get(*w, "yearMoved"), ScriptValue::ofBool(false));
        t.tapOn(*w->mc->getChildByName(c.arrow));
        EXPECT_EQ(w->shownText(), c.shown) << c.arrow;
        EXPECT_EQ(toInteger(t.get(*w, "yearUser")), c.yearUser) << c.arrow;
        EXPECT_EQ(t.get(*w, "yearMoved"), ScriptValue::ofBool(true));
        EXPECT_EQ(toInteger(t.get(*w, "userAge")), Y - c.yearUser);
        EXPECT_TRUE(w->clicked);
    }
}

TEST(YearWheelTest, AHeldArrowStepsEveryEightFramesUntilReleased) {
    PopupTestApp t;
    auto w = addWheel(t);
    auto up = PopupTestApp::centre(*w->mc->getChildByName("btnUp"));
    t.app->pointerDown(up.x, up.y);
    EXPECT_EQ(w->mode(), VelScroll::Mode::UpHeld);
    EXPECT_EQ(w->yearUser, Y - 18);
    t.frames(7);  // 7 × 3 = 21 is not above the sensitivity
    EXPECT_EQ(w->yearUser, Y - 18);
    t.frames(1);
    EXPECT_EQ(w->yearUser, Y - 19);
    t.frames(8);
    EXPECT_EQ(w->yearUser, Y - 20);
    // A release anywhere on the screen stops the wheel.
    t.app->pointerUp(5, 5);
    EXPECT_EQ(w->mode(), VelScroll::Mode::Idle);
    t.frames(20);
    EXPECT_EQ(w->yearUser, Y - 20);
}

TEST(YearWheelTest, DraggingTurnsFasterTheFartherTheFingerIs) {
    PopupTestApp t;
    auto w = addWheel(t);
    auto window = w->mc->localToGlobal({130, 115});
    t.app->pointerDown(window.x, window.y);
    EXPECT_EQ(w->mode(), VelScroll::Mode::Dragging);
    // 10 units up: 10 a frame, a step on the third frame; the reference then follows the finger.
    t.app->pointerMove(window.x, window.y - 10);
    t.frames(2);
    EXPECT_FALSE(w->yearMoved);
    t.frames(1);
    EXPECT_TRUE(w->yearMoved);
    EXPECT_EQ(w->yearUser, Y - 18);  // the first step up only fills the middle line
    t.frames(5);
    EXPECT_EQ(w->yearUser, Y - 18);  // the finger is at the reference: no more steps
    // 40 units below the reference: one step down, then the reference follows the finger again.
    t.app->pointerMove(window.x, window.y + 30);
    t.frames(3);
    EXPECT_EQ(w->yearUser, Y - 18 + 1);
    t.app->pointerUp(window.x, window.y + 30);
    EXPECT_EQ(w->mode(), VelScroll::Mode::Idle);
}

TEST(YearWheelTest, TheWheelStopsAtTheCurrentYear) {
    PopupTestApp t;
    auto w = addWheel(t);
    ASSERT_TRUE(t.set(*w, "ageAdult", "1"));
    EXPECT_EQ(w->yearUser, Y - 1);
    EXPECT_EQ(w->shownText(), lines(Y - 1, "---", std::to_string(Y)));
    auto down = w->mc->getChildByName("btnDown");
    t.tapOn(*down);
    EXPECT_EQ(w->shownText(), lines(Y - 1, std::to_string(Y), ""));  // the lower line is empty at the limit
    t.tapOn(*down);
    t.tapOn(*down);
    EXPECT_EQ(w->yearUser, Y);
    EXPECT_EQ(toInteger(t.get(*w, "userAge")), 0);
    // A new ageAdult starts the wheel again; it has still moved.
    ASSERT_TRUE(t.set(*w, "ageAdult", "16"));
    EXPECT_EQ(w->yearUser, Y - 16);
    EXPECT_EQ(w->shownText(), lines(Y - 16, "---", std::to_string(Y - 15)));
    EXPECT_TRUE(w->yearMoved);
}

TEST(YearWheelTest, DisposeRemovesTheScreenWideReleaseListener) {
    PopupTestApp t;
    EXPECT_FALSE(t.app->stage().hasEventListener(engine::MouseEvent::MOUSE_UP));
    auto w = addWheel(t);
    EXPECT_TRUE(t.app->stage().hasEventListener(engine::MouseEvent::MOUSE_UP));
    w->dispose();
    EXPECT_FALSE(t.app->stage().hasEventListener(engine::MouseEvent::MOUSE_UP));
    EXPECT_FALSE(w->mc);
    t.frames(2);
}

}  // namespace
}  // namespace nimbleton
