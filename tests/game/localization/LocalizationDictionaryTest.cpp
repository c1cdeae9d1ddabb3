// The language-file format: what is read, what is ignored, what is an error, and the reserve.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/localization/LocalizationDictionary.h"

using nimbleton::LocalizationDictionary;

namespace {

struct Dictionary : LocalizationDictionary {
    using LocalizationDictionary::checkForError;
    using LocalizationDictionary::parseAndFillDic;
    using LocalizationDictionary::reserveDictionary;
};

// Line numbers matter: line 7 is the line without "=".
const std::string kFile =
    "\xEF\xBB\xBFIDS_A=one\r\n"        // 1 the byte-order mark is not part of the key
    "A=b\r\n"                          // 2 four characters with the CR: ignored
    "B=cd\r\n"                         // 3 five: read
    " IDS_S=space first\r\n"           // 4 ignored although it holds "="
    "// a comment = not an entry\r\n"  // 5
    "IDS_T=two\\lines\r\n"             // 6 a backslash is a line break
    "no equals sign on this line\r\n"  // 7 an error
    "IDS_E=a=b  \r\n"                  // 8 further "=" and trailing spaces stay
    "IDS_R=first\r\n"                  // 9
    "IDS_R=second\r\n"                 // 10 the later one wins
    "IDS_Y=\r\n"                       // 11 empty: counts as absent
    "IDS_U=a\xFF"
    "b\r\n"        // 12 a byte that is not UTF-8
    "IDS_F=lf\n"   // 13 LF alone: the text loses its last character
    "IDS_L=last";  // 14 no line end: the same

const std::string kReserve =
    "\xEF\xBB\xBFIDS_Y=from reserve\r\nIDS_Z=only in reserve\r\n// end of document DO NOT REMOVE THAT LINE";

}  // namespace

TEST(LocalizationDictionary, ParsesTheFormatLineByLine) {
    engine::LogCapture logs;
    Dictionary d;
    d.parseAndFillDic(LocalizationDictionary::decodeFile(kFile));
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"IDS_A", "one"},      {"B", "cd"},         {"IDS_T", "two\nlines"},
        {"IDS_E", "a=b  "},    {"IDS_R", "second"}, {"IDS_Y", ""},
        {"IDS_U", "a\uFFFDb"}, {"IDS_F", "l"},      {"IDS_L", "las"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto it = d.entries().find(c.key);
        ASSERT_NE(it, d.entries().end());
        EXPECT_EQ(it->second, c.text);
    }
    EXPECT_EQ(d.entries().size(), std::size(cases));
    for (const char* ignored : {"A", " IDS_S", "// a comment "}) EXPECT_EQ(d.entries().count(ignored), 0u);
    EXPECT_EQ(logs.text(), "[!!!LOCALISATION ERROR!!!] sign '=' not exist in line:7\n");

    // Each parse replaces all entries.
    d.parseAndFillDic("IDS_NEW=x\r\n");
    EXPECT_EQ(d.entries().size(), 1u);
}

TEST(LocalizationDictionary, LookupsFallToTheReserveAndLogEachMiss) {
    Dictionary d;
    d.parseAndFillDic(LocalizationDictionary::decodeFile(kFile));
    {
        engine::LogCapture logs;
        EXPECT_EQ(d.getTxt("IDS_Y"), "");  // no reserve yet: the empty text
        EXPECT_EQ(logs.text(), "[!!!LOCALISATION ERROR!!!] ::getTxt text is absent: IDS_Y\n");
    }
    d.reserveDictionary(kReserve);
    engine::LogCapture logs;
    EXPECT_EQ(d.getTxt("IDS_A"), "one");
    EXPECT_EQ(logs.text(), "");
    EXPECT_EQ(d.getTxt("IDS_Y"), "from reserve");
    EXPECT_EQ(d.getTxt("IDS_Z"), "only in reserve");
    logs.clear();
    EXPECT_EQ(d.getTxt("IDS_NOWHERE"), "");
    EXPECT_EQ(logs.text(),
              "[!!!LOCALISATION ERROR!!!] ::getTxt text is absent: IDS_NOWHERE\n"
              "[!!!LOCALISATION ERROR!!!] ::getTxt text is absent: IDS_NOWHERE\n");
    // A later reserve file is parsed into the same reserve.
    d.reserveDictionary("IDS_Z=replaced\r\n");
    EXPECT_EQ(d.getTxt("IDS_Z"), "replaced");
}

TEST(LocalizationDictionary, ConstantCheckAndListing) {
    Dictionary d;
    d.parseAndFillDic("IDS_A=one\r\nIDS_USELESS=x\r\n");
    engine::LogCapture logs;
    d.checkForError({"IDS_A", "IDS_MISSING", "IDS_A"});
    EXPECT_EQ(logs.text(),
              "[!!!LOCALISATION ERROR!!!] same constant value: IDS_A IDS_A\n"
              "[!!!LOCALISATION ERROR!!!] text absent for constant: IDS_MISSING\n"
              "[!!!LOCALISATION ERROR!!!] useless text: IDS_USELESS\n");
    logs.clear();
    d.listConstants = true;
    d.parseAndFillDic("IDS_B=two\r\n");
    EXPECT_TRUE(logs.contains("IDS_B = \"IDS_B\""));
    EXPECT_FALSE(d.listConstants);  // for one parse only
}
