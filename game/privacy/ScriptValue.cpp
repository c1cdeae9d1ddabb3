/*
 * Converts script values between null, boolean, text, integer and number. toNumber, toInteger,
 * toBoolean and toText each work from the kind held; text is parsed by textToNumber and numbers
 * are printed by numberToText. convertForProperty picks one of these conversions by the target
 * type, and convertTo does the same but lets null through. The functions share no changing state,
 * and text that is no number gives NaN instead of an error.
 */
#include "game/privacy/ScriptValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace nimbleton {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Kinds must match first, so the integer 1 and the number 1 are not equal. Unlike in a plain
// double comparison, two NaN values count as equal.
bool ScriptValue::operator==(const ScriptValue& o) const {
    if (kind() != o.kind()) return false;
    switch (kind()) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return boolValue() == o.boolValue();
        case Kind::Text:
            return textValue() == o.textValue();
        case Kind::Int:
            return intValue() == o.intValue();
        case Kind::Number: {
            double a = numberValue(), b = o.numberValue();
            return (std::isnan(a) && std::isnan(b)) || a == b;
        }
    }
    return false;
}

// Blank or empty text gives 0. Otherwise the whole trimmed text must fit the grammar, so "12px" is
// NaN and not 12.
double textToNumber(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty()) return 0;

    // Hex is taken only without a sign: "0x1F" gives 1 * 16 + 15 = 31, while "-0x1F" fails the
    // decimal scan below. A bare "0x" is too short for this branch and ends as NaN there too.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            int d = hexDigit(s[i]);
            if (d < 0) return kNaN;
            v = v * 16 + d;
        }
        return v;
    }

    bool negative = false;
    std::string_view body = s;
    // The sign is cut off because from_chars takes no leading plus; it is applied to the result at
    // the end.
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -kInf : kInf;

    // Only the plain decimal grammar is accepted; from_chars alone would also take "inf", "nan" or hex.
    size_t i = 0, mantissaDigits = 0;
    while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0) return kNaN;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < body.size() && isDigit(body[i])) ++i, ++expDigits;
        if (expDigits == 0) return kNaN;
    }
    if (i != body.size()) return kNaN;

    double v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives 0, as a reader of decimal texts would.
        v = std::strtod(std::string(body).c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return kNaN;
    }
    return negative ? -v : v;
}

std::string numberToText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    // Negative zero ends here as well, so it prints without a sign.
    if (d == 0) return "0";
    std::string sign = d < 0 ? "-" : "";
    double a = std::fabs(d);

    // Shortest round-trip digits, then laid out the way script texts have always shown numbers.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    // For 12.5 sci is "1.25e+01", which gives digits "125", exp10 1, k 3 and n 2.
    int exp10 = std::atoi(sci.c_str() + ePos + 1);
    int k = static_cast<int>(digits.size());
    int n = exp10 + 1;  // the value is 0.digits × 10^n

    std::string out;
    // n places the decimal point. 1500 has digits "15" and n 4, so two zeros are added; 12.5 is
    // split after 2 digits; 0.05 has n -1 and gets one zero after the point. Outside these ranges
    // the exponent form is used: 1e21 has n 22 and prints as "1e+21", 0.0000001 has n -6 and
    // prints as "1e-7".
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    } else {
        int e = n - 1;
        std::string es = (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e);
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += "e" + es;
    }
    return sign + out;
}

double toNumber(const ScriptValue& v) {
    switch (v.kind()) {
        case ScriptValue::Kind::Null:
            return 0;
        case ScriptValue::Kind::Bool:
            return v.boolValue() ? 1 : 0;
        case ScriptValue::Kind::Text:
            return textToNumber(v.textValue());
        case ScriptValue::Kind::Number:
            return v.numberValue();
        case ScriptValue::Kind::Int:
            return v.intValue();
    }
    return 0;
}

// Drops the fraction towards zero, then wraps modulo 2^32 into the signed range instead of
// clamping: 3000000000 becomes -1294967296. NaN and the infinities give 0.
std::int32_t toInteger(const ScriptValue& v) {
    if (v.kind() == ScriptValue::Kind::Int) return v.intValue();
    double d = toNumber(v);
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign of its input, and a negative double must not reach the unsigned cast. -1
    // is shifted to 4294967295 here and comes out as -1 again.
    if (m < 0) m += 4294967296.0;
    auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

bool toBoolean(const ScriptValue& v) {
    switch (v.kind()) {
        case ScriptValue::Kind::Null:
            return false;
        case ScriptValue::Kind::Bool:
            return v.boolValue();
        case ScriptValue::Kind::Text:
            // Text is judged by its length alone, so "false" and "0" both count as true.
            return !v.textValue().empty();
        case ScriptValue::Kind::Number:
            return !(v.numberValue() == 0 || std::isnan(v.numberValue()));
        case ScriptValue::Kind::Int:
            return v.intValue() != 0;
    }
    return false;
}

std::optional<std::string> toText(const ScriptValue& v) {
    switch (v.kind()) {
        case ScriptValue::Kind::Null:
            return std::nullopt;
        case ScriptValue::Kind::Bool:
            return std::string(v.boolValue() ? "true" : "false");
        case ScriptValue::Kind::Text:
            return v.textValue();
        case ScriptValue::Kind::Number:
            return numberToText(v.numberValue());
        case ScriptValue::Kind::Int:
            return std::to_string(v.intValue());
    }
    return std::nullopt;
}

// Null and the text "null" read alike here; describe tells them apart by its "text:" prefix.
std::string textForm(const ScriptValue& v) { return toText(v).value_or("null"); }

ScriptValue convertTo(ScriptType type, const ScriptValue& v) {
    // Null stays null for each target type, whereas convertForProperty turns it into false or 0
    // and keeps it only for Text.
    if (v.isNull()) return {};
    return convertForProperty(type, v);
}

ScriptValue convertForProperty(ScriptType type, const ScriptValue& v) {
    switch (type) {
        case ScriptType::Bool:
            return ScriptValue::ofBool(toBoolean(v));
        case ScriptType::Number:
            return ScriptValue::ofNumber(toNumber(v));
        case ScriptType::Int:
            return ScriptValue::ofInt(toInteger(v));
        case ScriptType::Text: {
            auto t = toText(v);
            return t ? ScriptValue::ofText(*t) : ScriptValue{};
        }
    }
    return {};
}

std::string describe(const ScriptValue& v) {
    switch (v.kind()) {
        case ScriptValue::Kind::Null:
            return "null";
        case ScriptValue::Kind::Bool:
            return std::string("bool:") + textForm(v);
        case ScriptValue::Kind::Text:
            return "text:" + v.textValue();
        case ScriptValue::Kind::Number:
            return "number:" + textForm(v);
        case ScriptValue::Kind::Int:
            return "int:" + textForm(v);
    }
    return "?";
}

}  // namespace nimbleton
