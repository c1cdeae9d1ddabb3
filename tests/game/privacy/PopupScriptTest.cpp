// The text level of popup scripts: names, blocks, parameters, groups, prefixes, command splitting and
// tokens.
#include <gtest/gtest.h>

#include <string>

#include "game/privacy/PopupScript.h"

namespace nimbleton {
namespace {

TEST(PopupScriptTest, NameScanOfParameters) {
    struct Case {
        const char* text;
        NamedTexts expected;
    };
    const Case cases[] = {
        {"a:'1', b:'2'", {{"a", "1"}, {"b", "2"}}},
        {"a:'1'\tb:'2',c:'3'", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        // A line break separates nothing: both pairs are named a.
        {"a:'1'\nb:'2'", {{"a", "1"}, {"a", "2"}}},
        // A space before the colon leaves an empty name.
        {"key :'v'", {{"", "v"}}},
        // Whatever stands between the colon and the mark is skipped.
        {"x: junk'v'", {{"x", "v"}}},
        // The leftmost colon of the run ends the name.
        {"p:q:'v'", {{"p", "v"}}},
        {"'v'", {{"", "v"}}},
        // Braces inside values are plain characters; a value still open at the end is dropped.
        {"a:'{x}', b:'open", {{"a", "{x}"}}},
        // An apostrophe ends a value; the rest is read as further pairs.
        {"t:'it's fine', u:'x'", {{"t", "it"}, {"t", ", u:"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePrm(c.text), c.expected) << c.text;
}

TEST(PopupScriptTest, BlockScan) {
    struct Case {
        const char* text;
        NamedTexts expected;
    };
    const Case cases[] = {
        {"p1:{ a:{x:'1'} }, p2:{}", {{"p1", " a:{x:'1'} "}, {"p2", ""}}},
        {"} p:{b}", {{"p", "b"}}},         // a "}" at depth 0 is ignored
        {"p:{b}, q:{open", {{"p", "b"}}},  // a block still open at the end is dropped
        {"p:{ t:'{' }", {}},               // braces inside values count as well
        {"{x}", {{"", "x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseObj(c.text), c.expected) << c.text;
    EXPECT_EQ(findBody(parseObj("a:{1} a:{2}"), "a"), "1");
    EXPECT_EQ(findBody(parseObj("a:{1}"), "b"), std::nullopt);
}

// A name runs back to the last separator before the nearest colon, whatever lies between: in a text
// without separators every block is named by its very first name.
TEST(PopupScriptTest, NamesOfBlocksAndParametersAcrossRuns) {
    struct Case {
        const char* text;
        NamedTexts expected;
    };
    const Case blocks[] = {
        {"a:{}b:{}", {{"a", ""}, {"a", ""}}},
        {"x,a:{1}b:c:{2}", {{"a", "1"}, {"a", "2"}}},
        {"a:{} {}", {{"a", ""}, {"a", ""}}},  // a run without a colon names nothing of its own
        {"a:{} ,:{}", {{"a", ""}, {"", ""}}},
    };
    for (const auto& c : blocks) EXPECT_EQ(parseObj(c.text), c.expected) << c.text;
    const Case params[] = {
        {"a:'1'b:'2'", {{"a", "1"}, {"a", "2"}}},
        {"a:'1' '2', b:'3'", {{"a", "1"}, {"a", "2"}, {"b", "3"}}},
    };
    for (const auto& c : params) EXPECT_EQ(parsePrm(c.text), c.expected) << c.text;

    // Many blocks with no separator between them: each is named, none walks back over the others.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "e:{}";
    const auto all = parseObj(many);
    ASSERT_EQ(all.size(), 20000u);
    EXPECT_EQ(all.back().first, "e");
}

TEST(PopupScriptTest, FirstBalancedGroupAndPrefix) {
    EXPECT_EQ(subFromBrace("if(a)[b=1;[c]]x", '[', ']'), "b=1;[c]");
    EXPECT_EQ(subFromBrace("]x[y]", '[', ']'), "y");
    EXPECT_EQ(subFromBrace("[a][b]", '[', ']', 1), "b");
    EXPECT_EQ(subFromBrace("[open", '[', ']'), std::nullopt);
    EXPECT_EQ(subFromBrace("(a(b)c)", '(', ')'), "a(b)c");
    EXPECT_EQ(getPrefix("ctrl_go"), "ctrl");
    EXPECT_EQ(getPrefix("agebtns9_x_y"), "agebtns9");
    EXPECT_EQ(getPrefix("_x"), "");
    EXPECT_EQ(getPrefix("this"), std::nullopt);
}

TEST(PopupScriptTest, SplittingCommandLists) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
        bool unclosed = false;
    };
    const Case cases[] = {
        {"a=1;b=2;", {"a=1;", "b=2;"}},
        {"a=1;b=2", {"a=1;"}},  // the last command lacks its ";"
        {"goto=game", {}},
        {" int_a=1; int_b=2;", {" int_a=1;", " int_b=2;"}},
        {"if(x==1)[a=1;];b=2;", {"if(x==1)[a=1;];", "b=2;"}},
        // No ";" after the "]": the next command loses its first character.
        {"if(x==1)[a=1;]int_b=2;", {"if(x==1)[a=1;]i", "nt_b=2;"}},
        // The first character of a following item is never taken as a ";".
        {"a=1;;b=2;", {"a=1;", ";b=2;"}},
        {"a=1;if(x)[b=2;", {"a=1;"}, true},
        {"[a=1;]", {"[a=1;]"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        CmdSplit s = splitCmdList(c.text);
        EXPECT_EQ(s.items, c.items) << c.text;
        EXPECT_EQ(s.unclosedBracket, c.unclosed) << c.text;
    }
}

TEST(PopupScriptTest, TokensAroundTheSplitPoint) {
    struct Case {
        const char* text;
        std::string left, right;
    };
    const Case cases[] = {
        {"int_a=1;", "int_a", "1"},
        {" int_a = 1 ;", "int_a", "1"},
        {"x;y int_a=str_b c", "int_a", "str_b"},
        {"ctrl_a.onPress=cmd_goto=p2;", "ctrl_a.onPress", "cmd_goto=p2"},
        {"=1;", "", "1"},
        // Nothing after the "=" but separators: the right token is the whole text.
        {"goto= ;", "goto", "goto= ;"},
    };
    for (const auto& c : cases) {
        std::string_view t = c.text;
        Tokens tok = tokensAround(t, t.find('='), 1);
        EXPECT_EQ(tok.left, c.left) << c.text;
        EXPECT_EQ(tok.right, c.right) << c.text;
    }
}

TEST(PopupScriptTest, ConditionOperatorOrder) {
    struct Case {
        const char* text;
        const char* op;
        std::size_t pos;
    };
    const Case cases[] = {
        {"a==b", "==", 1}, {"a!=b", "!=", 1}, {"a>=b", ">=", 1},   {"a<=b", "<=", 1},
        {"a>b", ">", 1},   {"a<b", "<", 1},   {"a<b==c", "==", 3},  // "==" is sought first
    };
    for (const auto& c : cases) {
        auto op = findConditionOp(c.text);
        ASSERT_TRUE(op) << c.text;
        EXPECT_EQ(op->op, c.op) << c.text;
        EXPECT_EQ(op->pos, c.pos) << c.text;
    }
    EXPECT_FALSE(findConditionOp("a=b"));
}

}  // namespace
}  // namespace nimbleton
