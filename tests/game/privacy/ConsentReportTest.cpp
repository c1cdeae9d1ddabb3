// The report's address: pairs in table order, int_from_menu left out, breaking bytes percent-encoded.
#include <gtest/gtest.h>

#include "game/privacy/ConsentReport.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

TEST(ConsentReportTest, PlainValuesAreWrittenAsTheyAre) {
    ValueTable t;
    t.setVal("int_agree", V::ofInt(1));
    // A null value is still reported, as the word null.
    t.setVal("int_age", V::null());
    t.setVal("str_country", V::ofText("DE"));
    t.setVal("int_from_menu", V::ofInt(1));
    t.setVal("bol_ok", V::ofBool(true));
    // Stored raw, so the fraction 0.5 reaches the address although the name starts with int_.
    t.setRaw("int_btn_consent", V::ofNumber(0.5));
    // None of these marks is encoded, not even a second question mark inside the query.
    t.setVal("str_url", V::ofText("a/b:c?d.e-f_g~h"));
    EXPECT_EQ(buildReportUrl("http://h/c/", t),
              "http://h/c/consent.php?int_agree=1&int_age=null&str_country=DE&bol_ok=true&int_btn_consent=0.5"
              "&str_url=a/b:c?d.e-f_g~h");
}

TEST(ConsentReportTest, AnEmptyTableAsksForTheBareAddress) {
    ValueTable t;
    EXPECT_EQ(buildReportUrl("http://h/", t), "http://h/consent.php");
    t.setVal("int_from_menu", V::ofInt(1));
    // With its only pair left out, the address gets no question mark either.
    EXPECT_EQ(buildReportUrl("http://h/", t), "http://h/consent.php");
}

TEST(ConsentReportTest, BytesThatWouldBreakTheAddressAreEncoded) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Encoding goes byte by byte with uppercase hex digits: the two UTF-8 bytes C3 BC of one
    // letter become %C3%BC. The percent sign is encoded too, so 50% gives 50%25.
    const Case cases[] = {
        {"a&b", "a%26b"},           {"a=b", "a%3Db"}, {"a#b", "a%23b"},
        {"50%", "50%25"},           {"a b", "a%20b"}, {"a+b", "a%2Bb"},
        {"a\nb", "a%0Ab"},          {"\x7f", "%7F"},  {"M\xC3\xBCnchen", "M%C3%BCnchen"},
        {"plain-1.5", "plain-1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeReportText(c.in), c.out) << c.in;

    ValueTable t;
    t.setVal("str_name", V::ofText("x&int_agree=1"));
    // Left as it is, this text would add a second pair, int_agree=1, to the report.
    EXPECT_EQ(buildReportUrl("http://h/", t), "http://h/consent.php?str_name=x%26int_agree%3D1");
}

}  // namespace
}  // namespace nimbleton
