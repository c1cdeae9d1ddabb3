#pragma once
// The values of popup scripts: null, a Boolean, a text, a number (64-bit real) or a 32-bit integer,
// and the conversions that a property or a typed value name applies to them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nimbleton {

class ScriptValue {
public:
    enum class Kind { Null, Bool, Text, Number, Int };

    ScriptValue() = default;  // null
    static ScriptValue null() { return {}; }
    static ScriptValue ofBool(bool b) { return ScriptValue(Storage(b)); }
    static ScriptValue ofText(std::string s) { return ScriptValue(Storage(std::move(s))); }
    static ScriptValue ofNumber(double d) { return ScriptValue(Storage(d)); }
    static ScriptValue ofInt(std::int32_t i) { return ScriptValue(Storage(i)); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool boolValue() const { return std::get<bool>(v_); }
    const std::string& textValue() const { return std::get<std::string>(v_); }
    double numberValue() const { return std::get<double>(v_); }
    std::int32_t intValue() const { return std::get<std::int32_t>(v_); }

    // Same kind and same content (NaN equals NaN here, so tables of cases can name it).
    bool operator==(const ScriptValue& o) const;

private:
    using Storage = std::variant<std::monostate, bool, std::string, double, std::int32_t>;
    explicit ScriptValue(Storage s) : v_(std::move(s)) {}
    Storage v_;
};

// The four types that a value name's prefix ("bol", "str", "num", "int") gives.
enum class ScriptType { Bool, Text, Number, Int };

// A text read as a number: decimal (sign, fraction, exponent, "Infinity"), or hexadecimal after "0x";
// white space around it is ignored; an empty text gives 0; anything else gives NaN.
double textToNumber(std::string_view text);
// A number in its shortest decimal form, whole numbers without a fraction ("NaN", "Infinity" too).
std::string numberToText(double d);

double toNumber(const ScriptValue& v);
// As toNumber, then cut toward zero and wrapped to 32 bits; NaN and the infinities give 0.
std::int32_t toInteger(const ScriptValue& v);
// A text is false only when empty; a number only for 0 and NaN; null is false.
bool toBoolean(const ScriptValue& v);
// Null stays null.
std::optional<std::string> toText(const ScriptValue& v);
// The text form used by comparisons, logs and the report: null reads "null".
std::string textForm(const ScriptValue& v);

// Converts to a type; null stays null.
ScriptValue convertTo(ScriptType type, const ScriptValue& v);
// Same, for a property of that type: null becomes 0, false or stays a null text.
ScriptValue convertForProperty(ScriptType type, const ScriptValue& v);

// A short description for logs and tests: kind and text form.
std::string describe(const ScriptValue& v);

}  // namespace nimbleton
