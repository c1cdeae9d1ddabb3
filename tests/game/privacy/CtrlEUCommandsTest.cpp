// The command language: lists, conditionals, values, conditions, static commands, and inputs outside the
// language.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/privacy/PrivacyTestSupport.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

class CtrlEUCommandsTest : public test::PrivacyTest {
protected:
    void SetUp() override {
        PrivacyTest::SetUp();
        make();
    }
};

TEST_F(CtrlEUCommandsTest, CommandListsStoreTypedValues) {
    struct Expect {
        const char* name;
        bool present;
        V value;
    };
    struct Case {
        const char* commands;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {"int_x=-1;", {{"int_x", true, V::null()}}},  // "-1" is no number: it names a value never set
        {"int_x=2.9;", {{"int_x", true, V::ofInt(2)}}},
        {"int_x=str_7;", {{"int_x", true, V::ofInt(7)}}},
        {"int_x=str_abc;", {{"int_x", true, V::ofInt(0)}}},
        {"int_x=true;", {{"int_x", true, V::ofInt(1)}}},
        {"int_x=1abc;", {{"int_x", true, V::ofInt(0)}}},
        {"num_x=0x10;", {{"num_x", true, V::ofNumber(16)}}},
        {"num_x=.5;", {{"num_x", true, V::ofNumber(0.5)}}},
        {"bol_x=0;", {{"bol_x", true, V::ofBool(false)}}},
        {"bol_x=str_0;", {{"bol_x", true, V::ofBool(true)}}},
        {"int_agree=null;", {{"int_agree", true, V::null()}}},
        {"str_c=str_country;", {{"str_c", true, V::ofText("country")}}},
        {"str_c=cmd_goto=p2;", {{"str_c", true, V::ofText("goto=p2;")}}},
        {"int_a=3; int_b=int_a;", {{"int_a", true, V::ofInt(3)}, {"int_b", true, V::ofInt(3)}}},
        {" int_a = 5 ;", {{"int_a", true, V::ofInt(5)}}},
        {"foo_x=1; plain=1;", {{"foo_x", false, V::null()}, {"plain", false, V::null()}}},
        // The last command lacks its ";" and does not run; a list without any ";" runs nothing.
        {"int_a=1;int_b=2", {{"int_a", true, V::ofInt(1)}, {"int_b", false, V::null()}}},
        {"int_a=1", {{"int_a", false, V::null()}}},
        // A conditional's "]" takes one character: without ";" the next command loses its first one.
        {"if(int_q==null)[int_a=1;]xint_b=2;", {{"int_a", true, V::ofInt(1)}, {"int_b", true, V::ofInt(2)}}},
        {"if(int_q==null)[int_a=1;]int_b=2;", {{"int_a", true, V::ofInt(1)}, {"int_b", false, V::null()}}},
        {"if(int_q!=null)[int_a=1;];int_b=2;", {{"int_a", false, V::null()}, {"int_b", true, V::ofInt(2)}}},
        // A bracket group without "if" runs only its first assignment.
        {"[int_a=1;int_b=2;];", {{"int_a", true, V::ofInt(1)}, {"int_b", false, V::null()}}},
        // Nested conditionals give "and".
        {"if(int_q==null)[if(int_r==null)[int_a=1;];];", {{"int_a", true, V::ofInt(1)}}},
        {"if(int_q==null)[if(int_r!=null)[int_a=1;];];", {{"int_a", false, V::null()}}},
        // A target element that is not in the popup names a value by the path after the dot.
        {"ctrl_none.int_z=4;", {{"int_z", true, V::ofInt(4)}}},
    };
    for (const auto& c : cases) {
        ctrl->dicVal.clear();
        ctrl->parseCmdList(c.commands);
        for (const auto& e : c.expect) {
            EXPECT_EQ(ctrl->dicVal.has(e.name), e.present) << c.commands << " / " << e.name;
            EXPECT_EQ(val(e.name), e.value) << c.commands << " / " << e.name << ": " << describe(val(e.name));
        }
    }
}

TEST_F(CtrlEUCommandsTest, ConditionsAndTheirOperators) {
    ctrl->parseCmdList("int_one=1; int_age2=13; str_country=str_DE; bol_t=true; str_e=str_; int_none=null;");
    struct Case {
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"int_age<13", false},  // null compares as NaN
        {"int_age>=0", false},
        {"int_agree==null", true},
        {"int_none==null", true},
        {"int_one==1.0", true},  // both sides read "1"
        {"int_one==1", true},
        {"int_one!=1", false},
        {"str_country==str_DE", false},  // the text "country" against the text "DE"
        {"str_DE==str_DE", true},
        {"int_age2>=13", true},
        {"int_age2<=12", false},
        {"int_age2>12", true},
        {"int_age2<14", true},
        {"bol_t==true", true},
        {"bol_t>0", true},
        {"str_e<1", false},  // a token with "str_" is a text: "e", no number
        {" int_one == 1 ", true},
        {"int_one==abc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ctrl->checkCondition(c.condition), c.holds) << c.condition;
}

TEST_F(CtrlEUCommandsTest, StaticCommands) {
    engine::LogCapture log;
    ctrl->parseCmdList("btnMainConsent=1;");
    EXPECT_EQ(ctrl->btnMainConsent->scaleX, 1);
    ASSERT_TRUE(ctrl->dicVal.has("int_btn_consent"));
    EXPECT_EQ(ctrl->dicVal.entries().back().second, V::ofNumber(1));

    // A scale that is no number leaves the button as it is; the stored scale follows the button.
    ctrl->parseCmdList("btnMainConsent=0.5; btnMainConsent=abc;");
    EXPECT_EQ(ctrl->btnMainConsent->scaleX, 0.5);
    EXPECT_EQ(val("int_btn_consent"), V::ofInt(0));

    ctrl->parseCmdList("int_age=9; tr=int_age; tr=str_hi; tr=int_nothing;");
    EXPECT_TRUE(log.contains("\tint_age = 9\n"));
    EXPECT_TRUE(log.contains("\tstr_hi = hi\n"));
    EXPECT_TRUE(log.contains("\tint_nothing = null\n"));

    EXPECT_FALSE(record().contains("level"));
    ctrl->parseCmdList("save=1;");
    auto level = record()["level"];
    ASSERT_TRUE(level.is_array());
    EXPECT_EQ(level.size(), ctrl->dicVal.size());
}

TEST_F(CtrlEUCommandsTest, InputsOutsideTheLanguageAreLoggedAndSkipped) {
    struct Case {
        const char* commands;
        const char* logged;
    };
    const Case cases[] = {
        {"junk; int_a=1;", "a command without '='"},
        {"if(int_a)[int_b=1;]; int_a=1;", "no operator in (int_a)"},
        {"if[int_b=1;]; int_a=1;", "a conditional without its (condition)"},
        {"int_a=1; if(int_a==1)[int_b=1;", "'[' without ']'"},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        ctrl->dicVal.clear();
        ctrl->parseCmdList(c.commands);
        EXPECT_TRUE(log.contains(c.logged)) << c.commands << "\n" << log.text();
        EXPECT_EQ(val("int_a"), V::ofInt(1)) << c.commands;
        EXPECT_FALSE(ctrl->dicVal.has("int_b")) << c.commands;
    }
}

TEST_F(CtrlEUCommandsTest, DeepNestingEndsWithALogLineInsteadOfTheStack) {
    engine::LogCapture log;
    std::string commands;
    for (int i = 0; i < 5000; ++i) commands += "if(int_q==null)[";
    commands += "int_a=1;";
    for (int i = 0; i < 5000; ++i) commands += "];";
    ctrl->parseCmdList(commands);
    EXPECT_TRUE(log.contains("commands nest too deep"));
    EXPECT_FALSE(ctrl->dicVal.has("int_a"));
}

TEST_F(CtrlEUCommandsTest, TheMenuButtonsAct) {
    bool privacyShown = false;
    ctrl->showPrivacyFun = [&] { privacyShown = true; };
    ctrl->parse("popup_group:{ popup_parents_flag:{ ctrl_a:{ x:'5' } } }");
    ctrl->parseCmdList("int_agree=1;");
    ctrl->dispose();

    pressObject(ctrl->btnMainConsent);
    EXPECT_EQ(val("int_from_menu"), V::ofInt(1));
    ASSERT_TRUE(elm("ctrl_a"));
    EXPECT_EQ(elm("ctrl_a")->x, 5);

    pressObject(ctrl->btnMainPrivacy);
    EXPECT_TRUE(privacyShown);
    privacyShown = false;
    ctrl->parseCmdList("goto=privacy;");
    EXPECT_TRUE(privacyShown);
    EXPECT_TRUE(elm("ctrl_a"));  // the popup stays under the privacy text
}

}  // namespace
}  // namespace nimbleton
