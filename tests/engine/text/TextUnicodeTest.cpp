// Unicode from ICU: scripts, bidirectional levels, line breaks with dictionaries, grapheme clusters
// and case mapping by language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/TextField.h"
#include "engine/text/Unicode.h"

using namespace engine;
using namespace engine::unicode;

namespace {

// Character indices where a line may start / a cluster starts (not counting 0 and the end).
std::vector<int> starts(const std::vector<uint8_t>& marks) {
    std::vector<int> out;
    for (size_t i = 1; i + 1 < marks.size(); ++i)
        if (marks[i]) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace

TEST(TextUnicode, ScriptsOfTheAppsLanguages) {
    struct Case {
        char32_t cp;
        Script script;
    };
    const Case cases[] = {
        {U'a', Script::Latin},       {U'ő', Script::Latin},         {U'я', Script::Cyrillic},
        {U'ا', Script::Arabic},      {U'ก', Script::Thai},          {U'क', Script::Devanagari},
        {U'中', Script::Han},        {U'あ', Script::Han},          {U'ア', Script::Han},
        {U'한', Script::Hangul},     {U'1', Script::Common},        {U' ', Script::Common},
        {0x0301, Script::Inherited}, {0x10FFFF + 1, Script::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptOf(c.cp), c.script) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_TRUE(isMark(0x0E34));  // Thai vowel above
    EXPECT_TRUE(isMark(0x093E));  // Devanagari vowel sign, a spacing mark
    EXPECT_TRUE(isMark(0x064E));  // Arabic fatha
    EXPECT_FALSE(isMark(U'a'));
    EXPECT_EQ(bidiClass(U'ا'), Bidi::AL);
    EXPECT_EQ(bidiClass(0x0663), Bidi::AN);
    EXPECT_EQ(bidiClass(U'7'), Bidi::EN);
}

TEST(TextUnicode, BidiLevelsOfMixedArabicAndLatin) {
    struct Case {
        const char* name;
        std::u32string text;
        bool rtl;
        std::vector<uint8_t> levels;
    };
    const Case cases[] = {
        {"Latin only", U"ab c", false, {0, 0, 0, 0}},
        {"Arabic in a Latin paragraph", U"ab بج", false, {0, 0, 0, 1, 1}},
        // Digits after a Latin word take its direction, and so does the space between them.
        {"Latin and digits in an Arabic paragraph", U"بج ab 12", true, {1, 1, 1, 2, 2, 2, 2, 2}},
        // A left-to-right mark keeps the paragraph left to right although Arabic follows.
        {"explicit mark", U"\u200Eبج", false, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> levels;
        bool rtl = !c.rtl;
        bidiLevels(c.text, levels, rtl);
        EXPECT_EQ(rtl, c.rtl);
        EXPECT_EQ(levels, c.levels);
    }
    // In a field: an Arabic paragraph sets its Latin word to the left of the Arabic word before it.
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 30));
    tf->setBoxSize(800, 100);
    tf->setText("المزيد Nimbleton");
    auto arabic = tf->getCharBoundaries(0), latin = tf->getCharBoundaries(7);
    ASSERT_TRUE(arabic && latin);
    EXPECT_GT(arabic->x, latin->right() - 1e-6);
}

TEST(TextUnicode, LineBreaksWithDictionariesAndBetweenIdeographs) {
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<int> breaks;
    };
    const Case cases[] = {
        {"spaces", U"more games now", {5, 11}},
        {"Thai words from the dictionary", U"เกมเพิ่มเติม", {3, 8}},
        {"Chinese between characters", U"更多游戏", {1, 2, 3}},
        {"no break before a closing mark", U"新。新", {2}},
        {"Hindi at spaces only", U"और अधिक", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starts(lineBreaks(c.text)), c.breaks);
    }
    EXPECT_TRUE(canBreakBetween(U'a', U' ', U'b'));
    EXPECT_FALSE(canBreakBetween(U'a', U'b', U' '));
    EXPECT_TRUE(canBreakBetween(0, U'更', U'多'));
}

TEST(TextUnicode, GraphemeClustersKeepMarksAndConjuncts) {
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"combining accent", U"e\u0301a", {2}},
        {"Thai vowel and tone marks", U"เพิ่ม", {1, 4}},
        {"Hindi conjunct", U"स्टॉल", {4}},   // स ् ट ॉ | ल
        {"Hindi vowel sign", U"गेम्स", {2}},  // ग े | म ् स
        {"family emoji", U"\U0001F468\u200D\U0001F469x", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starts(graphemeStarts(c.text)), c.starts);
    }
    EXPECT_TRUE(canStartCluster(U'a', U'b'));
    EXPECT_FALSE(canStartCluster(U'a', 0x0301));
    // Byte ends in UTF-8; a byte that is not UTF-8 is a cluster of its own.
    EXPECT_EQ(graphemeEnds("ae\xCC\x81"), (std::vector<size_t>{1, 4}));
    EXPECT_EQ(graphemeEnds("a\xFF"
                           "b"),
              (std::vector<size_t>{1, 2, 3}));
    EXPECT_TRUE(graphemeEnds("").empty());
}

TEST(TextUnicode, CaseMappingByLanguage) {
    struct Case {
        const char* text;
        const char* locale;
        bool upper;
        const char* mapped;
    };
    const Case cases[] = {
        {"istanbul", "", true, "ISTANBUL"},    {"istanbul", "tr", true, "İSTANBUL"},
        {"ISTANBUL", "tr", false, "ıstanbul"}, {"straße", "de", true, "STRASSE"},
        {"ΣΟΦΟΣ", "el", false, "σοφος"},       {"más juegos", "es_AR", true, "MÁS JUEGOS"},
        {"więcej", "pl", true, "WIĘCEJ"},      {"a\xFF", "", true, "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.upper ? toUpper(c.text, c.locale) : toLower(c.text, c.locale), c.mapped);
    }
}
