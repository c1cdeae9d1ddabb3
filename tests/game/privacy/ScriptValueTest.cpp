// Conversions of script values to the types of properties and value names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/privacy/ScriptValue.h"

namespace nimbleton {
namespace {

// Runs tables of inputs and expected results through the conversions between script values,
// numbers and text. The first two tests cover the number parser and the number formatter alone.
// The last one converts whole values by target type, then checks how null fares for a value name,
// for a property and as text. The tests share nothing but these two constants, so they can run in
// any order.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ScriptValueTest, TextToNumber) {
    struct Case {
        const char* text;
        double expected;
    };
    // Blank text counts as 0, but a number followed by letters, or a prefix or exponent without
    // digits, gives NaN. Infinity is accepted only as the full word, not as "inf"; "1e400" gets
    // there by exceeding the range of a double.
    const Case cases[] = {
        {"12", 12},         {" 7 ", 7},           {"", 0},         {"  ", 0},
        {"2.9", 2.9},       {".5", 0.5},          {"5.", 5},       {"-1", -1},
        {"+3", 3},          {"1e3", 1000},        {"0xFF", 255},   {"0X1f", 31},
        {"0x", kNaN},       {"0xG", kNaN},        {"abc", kNaN},   {"1abc", kNaN},
        {".", kNaN},        {"1e", kNaN},         {"inf", kNaN},   {"nan", kNaN},
        {"Infinity", kInf}, {"-Infinity", -kInf}, {"1e400", kInf}, {"--1", kNaN},
    };
    for (const auto& c : cases) {
        double got = textToNumber(c.text);
        // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.text << " gave " << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
}

TEST(ScriptValueTest, NumberToShortestText) {
    struct Case {
        double d;
        const char* text;
    };
    // Plain digits are expected for 1e20 and 0.000001, an exponent for 1e21 and 1e-7. Minus zero
    // loses its sign, and 0.1 + 0.2 needs all 17 digits to read back as the same double.
    const Case cases[] = {
        {1, "1"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {100, "100"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberToText(c.d), c.text);
}

TEST(ScriptValueTest, ConversionsByType) {
    using V = ScriptValue;
    struct Case {
        ScriptType type;
        V in;
        V out;
    };
    // Int drops the fraction towards zero, then wraps modulo 2^32: 4294967297 is 2^32 + 1 and
    // gives 1, while 2147483648 becomes the lowest int. Text converts to Bool by being non-empty,
    // so "0" and "false" are both true.
    const Case cases[] = {
        {ScriptType::Int, V::ofNumber(2.9), V::ofInt(2)},
        {ScriptType::Int, V::ofNumber(-2.9), V::ofInt(-2)},
        {ScriptType::Int, V::ofText("7"), V::ofInt(7)},
        {ScriptType::Int, V::ofText("abc"), V::ofInt(0)},
        {ScriptType::Int, V::ofBool(true), V::ofInt(1)},
        {ScriptType::Int, V::ofNumber(kNaN), V::ofInt(0)},
        {ScriptType::Int, V::ofNumber(kInf), V::ofInt(0)},
        {ScriptType::Int, V::ofNumber(4294967297.0), V::ofInt(1)},
        {ScriptType::Int, V::ofNumber(2147483648.0), V::ofInt(-2147483647 - 1)},
        {ScriptType::Int, V::ofNumber(-4294967295.0), V::ofInt(1)},
        {ScriptType::Number, V::ofText("0x10"), V::ofNumber(16)},
        {ScriptType::Number, V::ofText(""), V::ofNumber(0)},
        {ScriptType::Number, V::ofText("x"), V::ofNumber(kNaN)},
        {ScriptType::Bool, V::ofText("0"), V::ofBool(true)},
        {ScriptType::Bool, V::ofText("false"), V::ofBool(true)},
        {ScriptType::Bool, V::ofText(""), V::ofBool(false)},
        {ScriptType::Bool, V::ofNumber(0), V::ofBool(false)},
        {ScriptType::Bool, V::ofNumber(kNaN), V::ofBool(false)},
        {ScriptType::Bool, V::ofNumber(-3), V::ofBool(true)},
        {ScriptType::Text, V::ofNumber(3), V::ofText("3")},
        {ScriptType::Text, V::ofNumber(0.5), V::ofText("0.5")},
        {ScriptType::Text, V::ofBool(false), V::ofText("false")},
        {ScriptType::Text, V::ofInt(-4), V::ofText("-4")},
    };
    for (const auto& c : cases) {
        // The case that expects a NaN number passes only if the equality of ScriptValue treats two
        // NaNs as equal.
        EXPECT_EQ(convertTo(c.type, c.in), c.out) << describe(c.in) << " → " << describe(c.out);
    }
    // Null stays null for a value name, and takes the property's empty value on a property.
    for (ScriptType t : {ScriptType::Int, ScriptType::Number, ScriptType::Bool, ScriptType::Text}) {
        EXPECT_TRUE(convertTo(t, V::null()).isNull());
    }
    EXPECT_EQ(convertForProperty(ScriptType::Number, V::null()), V::ofNumber(0));
    EXPECT_EQ(convertForProperty(ScriptType::Int, V::null()), V::ofInt(0));
    EXPECT_EQ(convertForProperty(ScriptType::Bool, V::null()), V::ofBool(false));
    // A text property is the exception: it keeps null instead of becoming "".
    EXPECT_TRUE(convertForProperty(ScriptType::Text, V::null()).isNull());
    EXPECT_EQ(textForm(V::null()), "null");
}

}  // namespace
}  // namespace nimbleton
