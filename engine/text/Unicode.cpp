#include "engine/text/Unicode.h"

#include <algorithm>
#include <iterator>

namespace engine::unicode {

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static const char32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

size_t charCount(std::string_view s) { return decodeUtf8(s).size(); }

size_t charIndexOfByte(std::string_view s, size_t byteOffset) {
    return decodeUtf8(s.substr(0, std::min(byteOffset, s.size()))).size();
}

namespace {

struct Range {
    char32_t lo, hi;
    Script script;
};

// Sorted, non-overlapping. Characters of no listed range are Common below U+0250 and Other above.
const Range kScripts[] = {
    {0x0041, 0x005A, Script::Latin},     {0x0061, 0x007A, Script::Latin},
    {0x00AA, 0x00AA, Script::Latin},     {0x00BA, 0x00BA, Script::Latin},
    {0x00C0, 0x00D6, Script::Latin},     {0x00D8, 0x00F6, Script::Latin},
    {0x00F8, 0x024F, Script::Latin},     {0x0250, 0x02AF, Script::Latin},
    {0x02B0, 0x02FF, Script::Common},    {0x0300, 0x036F, Script::Inherited},
    {0x0370, 0x03FF, Script::Greek},     {0x0400, 0x052F, Script::Cyrillic},
    {0x0530, 0x058F, Script::Armenian},  {0x0590, 0x05FF, Script::Hebrew},
    {0x0600, 0x06FF, Script::Arabic},    {0x0700, 0x074F, Script::Syriac},
    {0x0750, 0x077F, Script::Arabic},    {0x0780, 0x07BF, Script::Thaana},
    {0x08A0, 0x08FF, Script::Arabic},    {0x0900, 0x097F, Script::Devanagari},
    {0x0980, 0x09FF, Script::Bengali},   {0x0A00, 0x0A7F, Script::Gurmukhi},
    {0x0A80, 0x0AFF, Script::Gujarati},  {0x0B00, 0x0B7F, Script::Oriya},
    {0x0B80, 0x0BFF, Script::Tamil},     {0x0C00, 0x0C7F, Script::Telugu},
    {0x0C80, 0x0CFF, Script::Kannada},   {0x0D00, 0x0D7F, Script::Malayalam},
    {0x0D80, 0x0DFF, Script::Sinhala},   {0x0E00, 0x0E7F, Script::Thai},
    {0x0E80, 0x0EFF, Script::Lao},       {0x0F00, 0x0FFF, Script::Tibetan},
    {0x1000, 0x109F, Script::Myanmar},   {0x10A0, 0x10FF, Script::Georgian},
    {0x1100, 0x11FF, Script::Hangul},    {0x1200, 0x139F, Script::Ethiopic},
    {0x1780, 0x17FF, Script::Khmer},     {0x19E0, 0x19FF, Script::Khmer},
    {0x1AB0, 0x1AFF, Script::Inherited}, {0x1C80, 0x1C8F, Script::Cyrillic},
    {0x1C90, 0x1CBF, Script::Georgian},  {0x1D00, 0x1DBF, Script::Latin},
    {0x1DC0, 0x1DFF, Script::Inherited}, {0x1E00, 0x1EFF, Script::Latin},
    {0x1F00, 0x1FFF, Script::Greek},     {0x2000, 0x20CF, Script::Common},
    {0x20D0, 0x20FF, Script::Inherited}, {0x2100, 0x2CFF, Script::Common},
    {0x2D00, 0x2D2F, Script::Georgian},  {0x2D30, 0x2DDF, Script::Other},
    {0x2DE0, 0x2DFF, Script::Cyrillic},  {0x2E00, 0x2E7F, Script::Common},
    {0x2E80, 0x2FDF, Script::Han},       {0x2FF0, 0x2FFF, Script::Common},
    {0x3000, 0x303F, Script::Common},    {0x3040, 0x30FF, Script::Han},
    {0x3100, 0x312F, Script::Han},       {0x3130, 0x318F, Script::Hangul},
    {0x3190, 0x31FF, Script::Han},       {0x3200, 0x33FF, Script::Common},
    {0x3400, 0x4DBF, Script::Han},       {0x4DC0, 0x4DFF, Script::Common},
    {0x4E00, 0x9FFF, Script::Han},       {0xA640, 0xA69F, Script::Cyrillic},
    {0xA700, 0xA7FF, Script::Latin},     {0xA960, 0xA97F, Script::Hangul},
    {0xAB30, 0xAB6F, Script::Latin},     {0xAC00, 0xD7FF, Script::Hangul},
    {0xF900, 0xFAFF, Script::Han},       {0xFB00, 0xFB06, Script::Latin},
    {0xFB13, 0xFB17, Script::Armenian},  {0xFB1D, 0xFB4F, Script::Hebrew},
    {0xFB50, 0xFDFF, Script::Arabic},    {0xFE00, 0xFE0F, Script::Inherited},
    {0xFE10, 0xFE1F, Script::Common},    {0xFE20, 0xFE2F, Script::Inherited},
    {0xFE30, 0xFE6F, Script::Common},    {0xFE70, 0xFEFE, Script::Arabic},
    {0xFEFF, 0xFEFF, Script::Common},    {0xFF00, 0xFF20, Script::Common},
    {0xFF21, 0xFF3A, Script::Latin},     {0xFF3B, 0xFF40, Script::Common},
    {0xFF41, 0xFF5A, Script::Latin},     {0xFF5B, 0xFF65, Script::Common},
    {0xFF66, 0xFF9F, Script::Han},       {0xFFA0, 0xFFDF, Script::Hangul},
    {0xFFE0, 0xFFFF, Script::Common},    {0x1F000, 0x1FAFF, Script::Common},
    {0x20000, 0x3FFFF, Script::Han},     {0xE0100, 0xE01EF, Script::Inherited},
};

template <size_t N>
bool inRanges(const char32_t (&r)[N][2], char32_t cp) {
    auto it = std::upper_bound(std::begin(r), std::end(r), cp,
                               [](char32_t v, const char32_t(&e)[2]) { return v < e[0]; });
    if (it == std::begin(r)) return false;
    --it;
    return cp <= (*it)[1];
}

const char32_t kMarks[][2] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x07A6, 0x07B0},   {0x08D3, 0x08E1},   {0x08E3, 0x08FF}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD},
    {0x0F18, 0x0F19}, {0x0F35, 0x0F35},   {0x0F37, 0x0F37},   {0x0F39, 0x0F39}, {0x0F71, 0x0F84},
    {0x0F8D, 0x0FBC}, {0x102B, 0x103E},   {0x1056, 0x1059},   {0x105E, 0x1060}, {0x1062, 0x1064},
    {0x1067, 0x106D}, {0x1071, 0x1074},   {0x1082, 0x108D},   {0x108F, 0x108F}, {0x109A, 0x109D},
    {0x135D, 0x135F}, {0x17B4, 0x17D3},   {0x17DD, 0x17DD},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200C, 0x200D}, {0x20D0, 0x20FF},   {0x302A, 0x302F},   {0x3099, 0x309A}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF},
};

// The Brahmic blocks from Devanagari to Malayalam share one layout: signs at 0x00-0x03, the nukta at
// 0x3C, dependent vowels and the virama at 0x3E-0x4D, length marks at 0x55-0x57, vowels at 0x62-0x63.
bool isBrahmicMark(char32_t cp) {
    if (cp < 0x0900 || cp > 0x0D7F) return false;
    unsigned off = (cp - 0x0900) & 0x7F;
    if (cp <= 0x097F && (off == 0x3A || off == 0x3B || (off >= 0x51 && off <= 0x57))) return true;
    return off <= 0x03 || off == 0x3C || (off >= 0x3E && off <= 0x4D) || (off >= 0x55 && off <= 0x57) ||
           off == 0x62 || off == 0x63;
}

bool isSinhalaMark(char32_t cp) {
    return (cp >= 0x0D81 && cp <= 0x0D83) || (cp >= 0x0DCA && cp <= 0x0DDF) || cp == 0x0DF2 || cp == 0x0DF3;
}

bool isVirama(char32_t cp) {
    if (cp >= 0x0900 && cp <= 0x0D7F) return ((cp - 0x0900) & 0x7F) == 0x4D;
    return cp == 0x0DCA || cp == 0x1039 || cp == 0x103A || cp == 0x17D2;
}

// No line starts with these (closing punctuation, small kana, prolonged sound mark).
const char32_t kNoBreakBefore[][2] = {
    {0x0021, 0x0021}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E}, {0x003A, 0x003B},
    {0x003F, 0x003F}, {0x005D, 0x005D}, {0x007D, 0x007D}, {0x00BB, 0x00BB}, {0x2019, 0x2019},
    {0x201D, 0x201D}, {0x2026, 0x2026}, {0x3001, 0x3002}, {0x3005, 0x3005}, {0x3009, 0x3009},
    {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F}, {0x3011, 0x3011}, {0x3015, 0x3015},
    {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B}, {0x3041, 0x3041}, {0x3043, 0x3043},
    {0x3045, 0x3045}, {0x3047, 0x3047}, {0x3049, 0x3049}, {0x3063, 0x3063}, {0x3083, 0x3083},
    {0x3085, 0x3085}, {0x3087, 0x3087}, {0x308E, 0x308E}, {0x309B, 0x309E}, {0x30A1, 0x30A1},
    {0x30A3, 0x30A3}, {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9}, {0x30C3, 0x30C3},
    {0x30E3, 0x30E3}, {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6},
    {0x30FB, 0x30FE}, {0xFF01, 0xFF01}, {0xFF09, 0xFF09}, {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0E},
    {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF1F}, {0xFF3D, 0xFF3D}, {0xFF5D, 0xFF5D}, {0xFF61, 0xFF61},
    {0xFF63, 0xFF64},
};

// No line ends with these (opening brackets and quotes).
const char32_t kNoBreakAfter[][2] = {
    {0x0028, 0x0028}, {0x005B, 0x005B}, {0x007B, 0x007B}, {0x00AB, 0x00AB}, {0x2018, 0x2018},
    {0x201C, 0x201C}, {0x3008, 0x3008}, {0x300A, 0x300A}, {0x300C, 0x300C}, {0x300E, 0x300E},
    {0x3010, 0x3010}, {0x3014, 0x3014}, {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A},
    {0xFF08, 0xFF08}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B}, {0xFF62, 0xFF62},
};

bool isLetterLike(char32_t cp) {
    Script s = scriptOf(cp);
    return s != Script::Common && s != Script::Inherited;
}

}  // namespace

Script scriptOf(char32_t cp) {
    if (cp < 0x41) return Script::Common;
    auto it = std::upper_bound(std::begin(kScripts), std::end(kScripts), cp,
                               [](char32_t v, const Range& r) { return v < r.lo; });
    if (it != std::begin(kScripts)) {
        --it;
        if (cp <= it->hi) return it->script;
    }
    return cp < 0x0250 ? Script::Common : Script::Other;
}

const char* scriptTag(Script s) {
    switch (s) {
        case Script::Latin:
            return "Latn";
        case Script::Greek:
            return "Grek";
        case Script::Cyrillic:
            return "Cyrl";
        case Script::Armenian:
            return "Armn";
        case Script::Hebrew:
            return "Hebr";
        case Script::Arabic:
            return "Arab";
        case Script::Syriac:
            return "Syrc";
        case Script::Thaana:
            return "Thaa";
        case Script::Devanagari:
            return "Deva";
        case Script::Bengali:
            return "Beng";
        case Script::Gurmukhi:
            return "Guru";
        case Script::Gujarati:
            return "Gujr";
        case Script::Oriya:
            return "Orya";
        case Script::Tamil:
            return "Taml";
        case Script::Telugu:
            return "Telu";
        case Script::Kannada:
            return "Knda";
        case Script::Malayalam:
            return "Mlym";
        case Script::Sinhala:
            return "Sinh";
        case Script::Thai:
            return "Thai";
        case Script::Lao:
            return "Laoo";
        case Script::Tibetan:
            return "Tibt";
        case Script::Myanmar:
            return "Mymr";
        case Script::Georgian:
            return "Geor";
        case Script::Hangul:
            return "Hang";
        case Script::Ethiopic:
            return "Ethi";
        case Script::Khmer:
            return "Khmr";
        case Script::Han:
            return "Hani";
        case Script::Inherited:
            return "Zinh";
        case Script::Common:
        case Script::Other:
            break;
    }
    return "Zyyy";
}

bool isMark(char32_t cp) {
    if (cp < 0x0300) return false;
    return inRanges(kMarks, cp) || isBrahmicMark(cp) || isSinhalaMark(cp);
}

bool isIgnorable(char32_t cp) {
    return (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || cp == 0xFEFF ||
           cp == 0x200B || (cp >= 0x200E && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F);
}

bool isLineBreak(char32_t cp) { return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029; }

bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A && cp != 0x2007) ||
           cp == 0x205F || cp == 0x3000;
}

bool isKana(char32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF66 && cp <= 0xFF9F);
}

bool isHangul(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF);
}

bool isIdeographic(char32_t cp) {
    Script s = scriptOf(cp);
    if (s == Script::Han || s == Script::Hangul) return true;
    return (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFF65 && cp != 0xFF08 && cp != 0xFF09);
}

Bidi bidiClass(char32_t cp) {
    if (cp >= '0' && cp <= '9') return Bidi::EN;
    if (cp == ',' || cp == '.' || cp == ':' || cp == '/' || cp == 0xA0) return Bidi::CS;
    if (isSpace(cp) || isLineBreak(cp)) return Bidi::WS;
    if (cp >= 0x0660 && cp <= 0x0669) return Bidi::AN;
    if (cp == 0x066B || cp == 0x066C) return Bidi::AN;
    if (cp >= 0x06F0 && cp <= 0x06F9) return Bidi::EN;
    if (cp == 0x00B2 || cp == 0x00B3 || cp == 0x00B9 || (cp >= 0xFF10 && cp <= 0xFF19)) return Bidi::EN;
    if (isMark(cp)) return Bidi::NSM;
    switch (scriptOf(cp)) {
        case Script::Hebrew:
            return Bidi::R;
        case Script::Arabic:
        case Script::Syriac:
        case Script::Thaana:
            return Bidi::AL;
        case Script::Common:
        case Script::Inherited:
            return Bidi::ON;
        default:
            return Bidi::L;
    }
}

bool canBreakBetween(char32_t prevPrev, char32_t prev, char32_t cur) {
    if (isMark(cur) || isIgnorable(cur) || cur == 0xA0 || prev == 0xA0 || cur == 0x2060) return false;
    if (isSpace(cur)) return false;
    if (isSpace(prev)) return true;
    if (inRanges(kNoBreakBefore, cur) || inRanges(kNoBreakAfter, prev)) return false;
    if (isVirama(prev)) return false;
    if (isIdeographic(prev) || isIdeographic(cur)) return true;
    // Thai, Lao, Khmer and Myanmar write words without spaces; any cluster edge will do.
    Script ps = scriptOf(prev), cs = scriptOf(cur);
    if (ps == cs && (cs == Script::Thai || cs == Script::Lao || cs == Script::Khmer || cs == Script::Myanmar))
        return true;
    if ((prev == '-' || prev == 0x2010 || prev == 0x2013) && isLetterLike(cur) && isLetterLike(prevPrev))
        return true;
    return false;
}

bool canStartCluster(char32_t prev, char32_t cur) {
    return !isMark(cur) && !isIgnorable(cur) && !isVirama(prev);
}

}  // namespace engine::unicode
