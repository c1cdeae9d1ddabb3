// The fixture scripts of tests/fixtures/privacy, run as the app runs them: parse, frames and presses.
#include <gtest/gtest.h>

#include "tests/game/privacy/PrivacyTestSupport.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

class CtrlEUFixturesTest : public test::PrivacyTest {};

TEST_F(CtrlEUFixturesTest, ConditionsInPerFrameCommands) {
    make();
    int closed = 0;
    ctrl->allFormsClosedFun = [&] { ++closed; };
    ctrl->parse(test::readFixture("conditions_onef.txt"));
    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_step"), V::ofInt(0));
    EXPECT_EQ(val("bol_ready"), V::ofBool(false));

    press("ctrl_btn");
    ctrl->onEnterFrame();  // ready, then (same frame, later element) on to the next popup
    EXPECT_EQ(val("bol_ready"), V::ofBool(true));
    EXPECT_EQ(val("int_step"), V::ofInt(2));
    EXPECT_EQ(val("str_res"), V::ofText("gt"));
    EXPECT_EQ(val("num_le"), V::ofNumber(2.5));
    EXPECT_EQ(val("int_lt"), V::ofInt(1));
    EXPECT_EQ(closed, 0);

    ctrl->onEnterFrame();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ctrl->passRunning());
}

TEST_F(CtrlEUFixturesTest, EdgeCasesOfTheTextAreAbsorbed) {
    make();
    engine::LogCapture log;
    ctrl->parse(test::readFixture("edge_cases.txt"));

    EXPECT_DOUBLE_EQ(ctrl->aspectStageWH, 1.6);
    EXPECT_FALSE(ctrl->btnMainPrivacy->visible);
    EXPECT_TRUE(log.contains("\tstr_start = start"));
    EXPECT_TRUE(log.contains("a command without '='"));
    EXPECT_TRUE(log.contains("no operator in (int_a)"));
    EXPECT_TRUE(ctrl->dicVal.has("int_c") && val("int_c").isNull());
    EXPECT_EQ(val("bol_d"), V::ofBool(true));
    // A line break separates nothing: "a" and "b" get a long name that no member has.
    EXPECT_TRUE(log.contains("mainParse: no parameter in element ''->"));

    // The elements of the first popup: unknown kinds left out, the later ctrl_x takes the name.
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 5);
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:no parameter in element 'ctrl_x'->nosuch"));
    EXPECT_FALSE(ctrl->dicVal.has("int_never"));
    EXPECT_EQ(elm("ctrl_x")->x, 2);
    EXPECT_TRUE(elm("ctrl_x")->visible);
    EXPECT_EQ(val("int_sees_x"), V::ofInt(2));
    EXPECT_TRUE(val("int_sees_y").isNull());
    EXPECT_EQ(elm("ctrl_y")->y, 0);  // a text that is no number leaves the place as it is

    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_e"), V::ofInt(1));
    EXPECT_FALSE(ctrl->dicVal.has("int_lost"));

    press("ctrl_open");
    EXPECT_TRUE(log.contains("'[' without ']'"));
    EXPECT_FALSE(ctrl->dicVal.has("int_f"));

    press("ctrl_go");
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:findBody >> no key in arr popup_missing"));
    EXPECT_EQ(val("int_after"), V::ofInt(1));
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 0);

    ctrl->parseCmdList("goto=popup_two;");
    ASSERT_TRUE(elm("ctrl_z"));
    EXPECT_EQ(elm("ctrl_z")->x, 3);
}

}  // namespace
}  // namespace nimbleton
