// The transition mask: it takes the pointer while it is up, fades over a second, and a second
// switch restarts the fade without moving the removal that the first one scheduled.
#include "ShellTestApp.h"
#include "engine/core/Run.h"
#include "engine/display/Sprite.h"
#include "engine/time/Clock.h"
#include "game/code/BlackMask.h"

namespace nimbleton::testing {
namespace {

class BlackMaskTest : public ShellTestApp {};

TEST_F(BlackMaskTest, OneSwitchFadesOutAndIsRemovedAfterASecond) {
    auto mask = std::make_shared<BlackMask>();
    app->stage().addChild(mask);
    EXPECT_TRUE(app->stage().objectUnderPointer(1279, 767) == mask);  // the whole design area
    mask->doMask();
    frames(15);  // 0.5 s: quadratic ease-out is at 0.75 of the way
    EXPECT_NEAR(mask->alpha, 0.25, 0.05);
    EXPECT_TRUE(mask->parent());
    frames(16);  // just past 1 s
    EXPECT_FALSE(mask->parent());
    EXPECT_NEAR(mask->alpha, 0.0, 1e-9);
}

TEST_F(BlackMaskTest, TwoSwitchesFourTenthsApartRestartTheFadeAndRemoveAtTheFirstSecond) {
    auto mask = std::make_shared<BlackMask>();
    app->stage().addChild(mask);
    mask->doMask();
    frames(12);  // 0.4 s
    double before = mask->alpha;
    EXPECT_LT(before, 0.5);
    mask->doMask();
    EXPECT_DOUBLE_EQ(mask->alpha, 1.0);
    // Removed 1 s after the first call, 0.6 s into the second fade: still clearly visible then.
    double alphaWhenRemoved = -1;
    for (int i = 0; i < 30 && mask->parent(); ++i) {
        alphaWhenRemoved = mask->alpha;
        frames(1);
    }
    EXPECT_FALSE(mask->parent());
    EXPECT_NEAR(engine::run().clock().nowMs(), 1000, 40);
    EXPECT_GT(alphaWhenRemoved, 0.1);  // 1 - quadOut(0.6) = 0.16
}

}  // namespace
}  // namespace nimbleton::testing
