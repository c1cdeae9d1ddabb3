// The parents' task: both forms from fixed random draws, the states after right and wrong presses,
// and presses that are not on an answer.
#include <gtest/gtest.h>

#include "game/privacy/elements/VelParentsTask.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

std::string label(const VelParentsTask& task, int i) {
    auto b = task.mc->child<engine::DisplayObjectContainer>("b" + std::to_string(i));
    return b->child<engine::TextField>("txt")->text();
}
std::string field(const VelParentsTask& task, const char* name) {
    return task.mc->child<engine::TextField>(name)->text();
}
engine::MovieClipPtr button(const VelParentsTask& task, int i) {
    return task.mc->child<engine::MovieClip>("b" + std::to_string(i));
}
// An answer button that shows another number than the result.
int wrongButton(const VelParentsTask& task) {
    for (int i = 0; i < 6; ++i) {
        if (label(task, i) != std::to_string(task.result)) return i;
    }
    return -1;
}

TEST(ParentsTaskTest, TheProductFormFromItsDraws) {
    PopupTestApp t;
    // L, R, then b5 down to b0, then the button that shows the result.
    t.randoms({0.7, 0.8, 0.05, 0.15, 0.25, 0.35, 0.45, 0.99, 0.5});
    auto task = t.add<VelParentsTask>("prtask_a");
    ASSERT_TRUE(task->mc);
    EXPECT_EQ(field(*task, "txt_task"), "7 x 8 = ");
    EXPECT_EQ(task->result, 56);
    EXPECT_EQ(field(*task, "txt_X"), "");
    EXPECT_DOUBLE_EQ(task->mc->getChildByName("txt_task")->y, task->mc->getChildByName("txt_X")->y - 35);
    EXPECT_FALSE(task->mc->getChildByName("txt_wrong")->visible);
    const char* expected[] = {"99", "45", "35", "56", "15", "5"};  // b0 to b5; ⌊6 × 0.5⌋ = 3 shows 56
    for (int i = 0; i < 6; ++i) EXPECT_EQ(label(*task, i), expected[i]) << i;
    EXPECT_EQ(task->state, -1);
    EXPECT_EQ(toInteger(t.get(*task, "errorMax")), 2);
    EXPECT_EQ(toInteger(t.get(*task, "result")), 56);
}

TEST(ParentsTaskTest, TheMissingNumberForm) {
    PopupTestApp t;
    auto task = t.add<VelParentsTask>("prtask_a");
    struct Case {
        double r, l;
        const char* text;
        int result;
    };
    // The smallest and the largest draws: the right answer lies from 11 to 60.
    const Case cases[] = {
        {0.0, 0.0, "11 - X = 0", 11},
        {0.9999, 0.9999, "98 - X = 38", 60},
        {0.5, 0.5, "55 - X = 19", 36},
    };
    for (const auto& c : cases) {
        // L and R, then b5 down to b0, then the result's button (b0).
        t.randoms({c.r, c.l, 0, 0, 0, 0, 0.9999, 0.5, 0.0});
        ASSERT_TRUE(t.set(*task, "version", "2"));
        EXPECT_EQ(field(*task, "txt_task"), c.text);
        EXPECT_EQ(field(*task, "txt_X"), "X=?");
        EXPECT_EQ(task->result, c.result);
        EXPECT_DOUBLE_EQ(task->mc->getChildByName("txt_task")->y, task->mc->getChildByName("txt_X")->y - 70);
        EXPECT_EQ(label(*task, 0), std::to_string(c.result));
        EXPECT_EQ(label(*task, 1), "99");  // 11 + ⌊89 × 0.9999⌋
        EXPECT_EQ(label(*task, 5), "11");
    }
    // Any other version makes a new task of the product form.
    t.randoms({0.2, 0.3});
    ASSERT_TRUE(t.set(*task, "version", "3"));
    EXPECT_EQ(field(*task, "txt_task"), "2 x 3 = ");
    EXPECT_EQ(field(*task, "txt_X"), "");
}

TEST(ParentsTaskTest, StatesAfterRightAndWrongPresses) {
    PopupTestApp t;
    t.randoms({0.1, 0.1});
    auto task = t.add<VelParentsTask>("prtask_a");
    task->x = -380;
    task->y = -180;

    // With errorMax 2: the first wrong press gives state 2, a message and a new task; the second 3.
    t.randoms({0.5, 0.5, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.0});
    t.tapOn(*button(*task, wrongButton(*task)));
    EXPECT_EQ(task->state, 2);
    EXPECT_EQ(task->errorK, 1);
    EXPECT_TRUE(task->mc->getChildByName("txt_wrong")->visible);
    EXPECT_EQ(field(*task, "txt_task"), "5 x 5 = ");
    EXPECT_EQ(task->result, 25);
    t.tapOn(*button(*task, wrongButton(*task)));
    EXPECT_EQ(task->state, 3);
    EXPECT_EQ(field(*task, "txt_task"), "5 x 5 = ");  // no new task at the end

    // Presses still count: the right one gives 1, and a wrong one after it 2 or 3 again.
    t.tapOn(*button(*task, 0));
    EXPECT_EQ(task->state, 1);
    EXPECT_TRUE(task->clicked);
    t.tapOn(*button(*task, wrongButton(*task)));
    EXPECT_EQ(task->state, 3);
    ASSERT_TRUE(t.set(*task, "errorMax", "10"));
    t.tapOn(*button(*task, wrongButton(*task)));
    EXPECT_EQ(task->state, 2);
    EXPECT_EQ(toInteger(t.get(*task, "errorK")), 4);
}

TEST(ParentsTaskTest, APressBesideTheAnswersChangesNothing) {
    PopupTestApp t;
    auto task = t.add<VelParentsTask>("prtask_a");
    task->x = -380;
    task->y = -180;
    t.tapOn(*task->mc->getChildByName("txt_task"));
    EXPECT_EQ(task->state, -1);
    EXPECT_EQ(task->errorK, 0);
    EXPECT_TRUE(task->clicked);  // it is still a press on the element
    task->dispose();
    EXPECT_FALSE(task->mc);
}

}  // namespace
}  // namespace nimbleton
