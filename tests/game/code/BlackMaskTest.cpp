// The transition mask: it takes the pointer while it is up, fades over a second, and a second
// switch gets its full second: the fade and the removal start again.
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

TEST_F(BlackMaskTest, ASecondSwitchFourTenthsLaterGetsItsFullSecond) {
    auto mask = std::make_shared<BlackMask>();
    app->stage().addChild(mask);
    mask->doMask();
    frames(12);  // 0.4 s
    EXPECT_LT(mask->alpha, 0.5);
    mask->doMask();
    EXPECT_DOUBLE_EQ(mask->alpha, 1.0);
    frames(15);  // 1.0 s after the first switch, 0.6 s into the second: still up and dark
    EXPECT_TRUE(mask->parent());
    EXPECT_GT(mask->alpha, 0.1);  // 1 - quadOut(0.6) = 0.16
    double removedAt = -1;
    for (int i = 0; i < 30 && mask->parent(); ++i) {
        frames(1);
        if (!mask->parent()) removedAt = engine::run().clock().nowMs();
    }
    EXPECT_NEAR(removedAt, 1400, 40);
    EXPECT_NEAR(mask->alpha, 0.0, 1e-9);
}

}  // namespace
}  // namespace nimbleton::testing
