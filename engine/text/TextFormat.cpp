/*
 * Turns partly set text formats into complete ones and back, and combines, compares and serialises
 * them. A TextFormat keeps its values as given, and merge and intersect work on those raw values;
 * limits apply when resolvedOver lays the set fields over a complete base. from goes the other way
 * and leaves no field unset. The formatKey overloads write the fields in a fixed order, each
 * delimited from the next. Copying, merging, intersecting and key writing go field by field, so a
 * new field has to be added to each of them.
 */
#include "engine/text/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// Formats come from scripts and clip data; values past these make no sense on a 1280-unit screen and
// would overflow pixel sizes.
constexpr double kMaxTextSize = 1000;
constexpr double kMaxOutline = 50;
}  // namespace

std::optional<TextAlign> textAlignFromName(const std::string& name) {
    std::string n = name;
    // Taking the byte as unsigned char keeps values above 0x7F in the range tolower accepts; a
    // negative char would be undefined behaviour.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n == "left") return TextAlign::Left;
    if (n == "center" || n == "centre") return TextAlign::Center;
    if (n == "right") return TextAlign::Right;
    if (n == "justify") return TextAlign::Justify;
    return std::nullopt;
}

// Gives one spelling per value, so a name read as "centre" comes back as "center".
const char* textAlignName(TextAlign a) {
    switch (a) {
        case TextAlign::Center:
            return "center";
        case TextAlign::Right:
            return "right";
        case TextAlign::Justify:
            return "justify";
        case TextAlign::Left:
            break;
    }
    return "left";
}

// Fields without a parameter, from url to outlineWidth, start unset and so change nothing when
// this format is merged into another.
TextFormat::TextFormat(std::optional<std::string> font, std::optional<double> size,
                       std::optional<uint32_t> color, std::optional<bool> bold, std::optional<bool> italic,
                       std::optional<bool> underline)
    : font(std::move(font)), size(size), color(color), bold(bold), italic(italic), underline(underline) {}

TextFormat TextFormat::from(const ResolvedFormat& r) {
    TextFormat f;
    f.font = r.font;
    f.size = r.size;
    f.color = r.color;
    f.bold = r.bold;
    f.italic = r.italic;
    f.underline = r.underline;
    f.url = r.url;
    f.target = r.target;
    f.align = r.align;
    f.leading = r.leading;
    f.letterSpacing = r.letterSpacing;
    f.outlineColor = r.outlineColor;
    f.outlineWidth = r.outlineWidth;
    return f;
}

// Being set is what counts, not the value: merging bold = false turns bold off, and an empty url
// replaces an existing one.
void TextFormat::merge(const TextFormat& o) {
    if (o.font) font = o.font;
    if (o.size) size = o.size;
    if (o.color) color = o.color;
    if (o.bold) bold = o.bold;
    if (o.italic) italic = o.italic;
    if (o.underline) underline = o.underline;
    if (o.url) url = o.url;
    if (o.target) target = o.target;
    if (o.align) align = o.align;
    if (o.leading) leading = o.leading;
    if (o.letterSpacing) letterSpacing = o.letterSpacing;
    if (o.outlineColor) outlineColor = o.outlineColor;
    if (o.outlineWidth) outlineWidth = o.outlineWidth;
}

ResolvedFormat TextFormat::resolvedOver(const ResolvedFormat& base) const {
    ResolvedFormat r = base;
    // An empty font name counts as no font, whereas an empty url or target below does replace the
    // base's, so a format can clear them.
    if (font && !font->empty()) r.font = *font;
    // A size that is not positive cannot be laid out; the base size stays.
    if (size && *size > 0) r.size = std::min(*size, kMaxTextSize);
    // Keeps the 24 colour bits: 0xFF112233 becomes 0x112233.
    if (color) r.color = *color & 0xFFFFFF;
    if (bold) r.bold = *bold;
    if (italic) r.italic = *italic;
    if (underline) r.underline = *underline;
    if (url) r.url = *url;
    if (target) r.target = *target;
    if (align) r.align = *align;
    // The isfinite test is needed because clamp lets NaN through, as comparisons with it are
    // false. Negative leading is kept, down to -1000.
    if (leading && std::isfinite(*leading)) r.leading = std::clamp(*leading, -kMaxTextSize, kMaxTextSize);
    if (letterSpacing && std::isfinite(*letterSpacing))
        r.letterSpacing = std::clamp(*letterSpacing, -kMaxTextSize, kMaxTextSize);
    if (outlineColor) r.outlineColor = *outlineColor & 0xFFFFFF;
    // A negative width ends at 0, which means no outline: -2 gives 0, and 80 gives 50.
    if (outlineWidth && std::isfinite(*outlineWidth))
        r.outlineWidth = std::clamp(*outlineWidth, 0.0, kMaxOutline);
    return r;
}

namespace {
// Clears a unless b holds an equal value. It does not set anything, so intersecting with more
// formats can only narrow the result.
template <class T>
void keepIfEqual(std::optional<T>& a, const std::optional<T>& b) {
    if (a && (!b || !(*a == *b))) a.reset();
}
}  // namespace

void TextFormat::intersect(const TextFormat& o) {
    keepIfEqual(font, o.font);
    keepIfEqual(size, o.size);
    keepIfEqual(color, o.color);
    keepIfEqual(bold, o.bold);
    keepIfEqual(italic, o.italic);
    keepIfEqual(underline, o.underline);
    keepIfEqual(url, o.url);
    keepIfEqual(target, o.target);
    keepIfEqual(align, o.align);
    keepIfEqual(leading, o.leading);
    keepIfEqual(letterSpacing, o.letterSpacing);
    keepIfEqual(outlineColor, o.outlineColor);
    keepIfEqual(outlineWidth, o.outlineWidth);
}

// A field set to false or to an empty string still counts as set, so such a format is not empty.
bool TextFormat::empty() const { return *this == TextFormat{}; }

namespace {

// The length in front tells where the text ends, whatever characters it holds: "ab" then "c" gives
// 2:ab1:c, while "a" then "bc" gives 1:a2:bc.
void putText(std::string& k, const std::string& s) {
    k += std::to_string(s.size());
    k += ':';
    k += s;
}

// Seventeen significant digits tell any two different finite doubles apart, and the semicolon
// stops the next field's digits from joining this number.
void putNumber(std::string& k, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g;", v);
    k += buf;
}

// The sign in front separates an unset field from one set to an empty value: an unset url gives -
// and an empty one gives +0:.
template <class T, class Put>
void putOpt(std::string& k, const std::optional<T>& v, Put put) {
    if (!v) {
        k += '-';
        return;
    }
    k += '+';
    put(k, *v);
}

}  // namespace

std::string formatKey(const ResolvedFormat& f) {
    std::string k;
    putText(k, f.font);
    putNumber(k, f.size);
    putNumber(k, f.color);
    // Flags need no delimiter, as each takes exactly one character.
    k += f.bold ? 'b' : '-';
    k += f.italic ? 'i' : '-';
    k += f.underline ? 'u' : '-';
    putText(k, f.url);
    putText(k, f.target);
    putNumber(k, static_cast<int>(f.align));
    putNumber(k, f.leading);
    putNumber(k, f.letterSpacing);
    putNumber(k, f.outlineColor);
    putNumber(k, f.outlineWidth);
    return k;
}

std::string formatKey(const TextFormat& f) {
    std::string k;
    // Serves colours as well as doubles, since a uint32_t converts to double without loss.
    auto num = [](std::string& s, double v) { putNumber(s, v); };
    auto flag = [](std::string& s, bool v) { s += v ? '1' : '0'; };
    putOpt(k, f.font, putText);
    putOpt(k, f.size, num);
    putOpt(k, f.color, num);
    putOpt(k, f.bold, flag);
    putOpt(k, f.italic, flag);
    putOpt(k, f.underline, flag);
    putOpt(k, f.url, putText);
    putOpt(k, f.target, putText);
    putOpt(k, f.align, [](std::string& s, TextAlign a) { putNumber(s, static_cast<int>(a)); });
    putOpt(k, f.leading, num);
    putOpt(k, f.letterSpacing, num);
    putOpt(k, f.outlineColor, num);
    putOpt(k, f.outlineWidth, num);
    return k;
}

}  // namespace engine
