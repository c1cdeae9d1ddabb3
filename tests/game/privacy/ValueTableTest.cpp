// The typed value table: typing by prefix, null handling with its log lines, the record form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/privacy/ValueTable.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

// The part before the underscore picks the kind a value is stored as: int_ cuts 2.9 down to 2 and
// turns true into 1. For bol_ the number 0 reads as false but the text "0" as true, so text is not
// parsed as a number on the way.
TEST(ValueTableTest, WritesAreTypedByPrefix) {
    struct Case {
        const char* name;
        V written;
        // A refused name and a stored null both read as null, so only has() tells the two apart.
        bool stored;
        V read;
    };
    const Case cases[] = {
        {"int_x", V::ofNumber(2.9), true, V::ofInt(2)},
        {"int_x", V::ofText("7"), true, V::ofInt(7)},
        {"int_x", V::ofBool(true), true, V::ofInt(1)},
        {"bol_x", V::ofNumber(0), true, V::ofBool(false)},
        {"bol_x", V::ofText("0"), true, V::ofBool(true)},
        {"num_x", V::ofText("1.5"), true, V::ofNumber(1.5)},
        {"str_x", V::ofNumber(3), true, V::ofText("3")},
        {"str_x", V::ofText("null"), true, V::null()},  // a text form "null" becomes null
        {"int_x", V::null(), true, V::null()},
        {"abc_x", V::ofInt(1), false, V::null()},
        {"plain", V::ofInt(1), false, V::null()},
    };
    for (const auto& c : cases) {
        // A new table for each row, because names repeat: an int_x left by an earlier row would
        // make has() true whatever this write did.
        ValueTable t;
        t.setVal(c.name, c.written);
        EXPECT_EQ(t.has(c.name), c.stored) << c.name << " " << describe(c.written);
        EXPECT_EQ(t.getVal(c.name), c.read) << c.name << " " << describe(c.written);
    }
}

TEST(ValueTableTest, NullEntriesStayAndAreLogged) {
    engine::LogCapture log;
    ValueTable t;
    t.setVal("int_agree", V::ofInt(1));
    // Writing null over a value keeps the entry, so has() still finds it.
    t.setVal("int_agree", V::null());
    EXPECT_TRUE(t.has("int_agree"));
    EXPECT_TRUE(t.getVal("int_agree").isNull());
    EXPECT_TRUE(log.contains("\t[SET NULL]: 2222222\n"));
    // The read two lines up found a stored null and logged nothing; only the write leaves a line.
    EXPECT_FALSE(log.contains("[GET NULL]"));

    // Entries of other names only come from a stored record; read, a "null" one gives null with a line.
    t.setRaw("legacy", V::ofText("null"));
    EXPECT_TRUE(t.getVal("legacy").isNull());
    EXPECT_TRUE(log.contains("\t[GET NULL]: 1111111\n"));
    // setRaw takes names that setVal refuses, and without a known prefix the value comes back
    // unconverted.
    t.setRaw("other", V::ofNumber(2.5));
    EXPECT_EQ(t.getVal("other"), V::ofNumber(2.5));
    EXPECT_TRUE(t.getVal("missing").isNull());
}

TEST(ValueTableTest, RawWritesAreConvertedOnReading) {
    ValueTable t;
    t.setRaw("int_btn_consent", V::ofNumber(0.5));
    // entries() shows the value as it was stored; getVal applies the int_ prefix only on reading,
    // so 0.5 becomes 0 there.
    EXPECT_EQ(t.entries().front().second, V::ofNumber(0.5));
    EXPECT_EQ(t.getVal("int_btn_consent"), V::ofInt(0));
}

TEST(ValueTableTest, RecordFormRoundTripsEveryKindInOrder) {
    ValueTable t;
    t.setVal("int_agree", V::null());
    t.setVal("str_country", V::ofText("DE"));
    t.setVal("bol_ok", V::ofBool(true));
    // JSON has no NaN and dump() writes such a number as null, so the type beside the value has to
    // tell it from a real null.
    t.setVal("num_nan", V::ofNumber(std::nan("")));
    t.setRaw("int_btn_consent", V::ofNumber(1));
    t.setVal("int_age", V::ofInt(9));

    auto j = t.toJson();
    ASSERT_TRUE(j.is_array());
    EXPECT_EQ(j[0], (nlohmann::json{{"name", "int_agree"}, {"type", "null"}, {"value", nullptr}}));

    ValueTable back;
    // Going through dump() and parse() tests the text form, not just the json object in memory.
    ASSERT_TRUE(back.loadJson(nlohmann::json::parse(j.dump())));
    ASSERT_EQ(back.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(back.entries()[i].first, t.entries()[i].first);
        EXPECT_EQ(back.entries()[i].second, t.entries()[i].second) << t.entries()[i].first;
    }
}

TEST(ValueTableTest, MalformedRecordEntriesAreSkipped) {
    engine::LogCapture log;
    ValueTable t;
    t.setVal("int_keep", V::ofInt(1));
    EXPECT_FALSE(t.loadJson(nlohmann::json{{"int_a", 1}}));
    EXPECT_EQ(t.getVal("int_keep"), V::ofInt(1));  // a level that is no list changes nothing

    // Two of these six entries survive. The others have text where an int belongs, a name that is
    // no text, no object at all, and a number beyond the 32-bit limit of 2147483647.
    auto level = nlohmann::json::parse(R"([
        {"name": "int_a", "type": "int", "value": 3},
        {"name": "int_b", "type": "int", "value": "three"},
        {"name": 5, "type": "int", "value": 3},
        "junk",
        {"name": "int_c", "type": "int", "value": 99999999999},
        {"name": "str_d", "type": "text", "value": "x"}
    ])");
    ASSERT_TRUE(t.loadJson(level));
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.getVal("int_a"), V::ofInt(3));
    EXPECT_EQ(t.getVal("str_d"), V::ofText("x"));
    // A list that loads replaces the whole table, so the earlier entry is gone.
    EXPECT_FALSE(t.has("int_keep"));
    EXPECT_TRUE(log.contains("malformed entry"));
}

}  // namespace
}  // namespace nimbleton
