/*
 * Checks that bounds and point conversion follow a child's own transform and its parent's.
 */
#include <gtest/gtest.h>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

using namespace engine;

TEST(DisplayTreeTest, BoundsFollowTransformsAndChildren) {
    auto root = std::make_shared<Sprite>();
    auto child = std::make_shared<Sprite>();
    child->graphics.beginFill(0xFF0000);
    child->graphics.drawRect(0, 0, 100, 50);
    child->x = 10;
    child->y = 20;
    root->addChild(child);
    root->scaleX = 2;
    Rect b = child->getBounds(root.get());
    EXPECT_DOUBLE_EQ(b.x, 10);
    EXPECT_DOUBLE_EQ(b.width, 100);
    Rect g = child->getBounds(nullptr);
    EXPECT_DOUBLE_EQ(g.x, 20);
    EXPECT_DOUBLE_EQ(g.width, 200);
    child->setWidth(50);
    EXPECT_DOUBLE_EQ(child->scaleX, 0.5);
    child->rotation = 90;
    // The point (10, 0) is scaled to (5, 0), turned to (0, 5), moved to (10, 25), and the root's
    // scaleX of 2 makes it (20, 25).
    Point p = child->localToGlobal({10, 0});
    EXPECT_NEAR(p.x, 20, 1e-9);
    EXPECT_NEAR(p.y, 25, 1e-9);
    Point back = child->globalToLocal(p);
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}
