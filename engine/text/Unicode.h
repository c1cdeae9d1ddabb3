#pragma once
// What text layout and text fitting need of Unicode: UTF-8 coding, the script of a character (to pick
// a font and tell the shaper), its bidirectional class and a paragraph's embedding levels, where a
// line may break, grapheme clusters, and case mapping by language. The character properties and
// algorithms come from ICU; the UTF-8 coding and the few policies of this engine (which characters
// count as spaces, which never reach the renderer) are written here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::unicode {

// Invalid bytes decode to U+FFFD, one per bad byte, so a broken text still shows and never hangs.
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);
void appendUtf8(std::string& out, char32_t cp);
// Character count of a UTF-8 text, and the character index at a byte offset (offsets inside a
// character count as that character).
size_t charCount(std::string_view s);
size_t charIndexOfByte(std::string_view s, size_t byteOffset);

enum class Script : uint8_t {
    Common,
    Inherited,
    Latin,
    Greek,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    Syriac,
    Thaana,
    Devanagari,
    Bengali,
    Gurmukhi,
    Gujarati,
    Oriya,
    Tamil,
    Telugu,
    Kannada,
    Malayalam,
    Sinhala,
    Thai,
    Lao,
    Tibetan,
    Myanmar,
    Georgian,
    Hangul,
    Ethiopic,
    Khmer,
    Han,  // Han, Hiragana, Katakana and Bopomofo: one run for the shaper
    Other,
};

Script scriptOf(char32_t cp);
// ISO 15924 tag for the shaper ("Latn", "Arab", ...); "Zyyy" for Common.
const char* scriptTag(Script s);

// Combining marks and joiners: they belong to the character before them.
bool isMark(char32_t cp);
// Invisible characters that must not reach the renderer (controls, BOM, soft hyphen); joiners and
// marks are not among them because the shaper needs them.
bool isIgnorable(char32_t cp);
bool isLineBreak(char32_t cp);  // \n, \r, U+2028, U+2029
bool isSpace(char32_t cp);      // breakable white space (not the no-break space)
bool isKana(char32_t cp);
bool isHangul(char32_t cp);
// Characters set one per cell in Chinese, Japanese and Korean text, between which a line may break.
bool isIdeographic(char32_t cp);

enum class Bidi : uint8_t { L, R, AL, EN, AN, CS, NSM, WS, ON };
Bidi bidiClass(char32_t cp);

// Embedding levels of one paragraph (no line breaks inside) by the Unicode bidirectional algorithm,
// explicit marks and isolates included: levels[i] belongs to para[i]; odd levels run right to left.
// rtl is the paragraph's direction, taken from its first strong character (left to right without one).
void bidiLevels(std::u32string_view para, std::vector<uint8_t>& levels, bool& rtl);

// Line break opportunities of a paragraph by the Unicode line breaking rules, with ICU's dictionaries
// for the languages written without spaces (Thai, Lao, Khmer, Myanmar) and breaks between the
// characters of Chinese and Japanese. The result has para.size() + 1 entries: entry i is 1 when a
// line may start at character i (entry 0 is 0, the last is 1). Spaces stay at the end of the line
// they follow.
std::vector<uint8_t> lineBreaks(std::u32string_view para);
// Grapheme cluster starts (extended clusters, with Indic conjuncts kept whole: a virama joins the
// consonant after it). Same shape as lineBreaks: entry i is 1 when a cluster starts at character i.
std::vector<uint8_t> graphemeStarts(std::u32string_view text);
// Ends of the grapheme clusters of a UTF-8 text as byte offsets, in order; the last is text.size().
std::vector<size_t> graphemeEnds(std::string_view utf8);

// Whether a line may break between prev and cur (cur starts the new line), judged on these
// characters alone; layout asks lineBreaks with the whole paragraph, which a dictionary needs.
bool canBreakBetween(char32_t prevPrev, char32_t prev, char32_t cur);
// Whether cur starts a grapheme cluster after prev (a word cut because it is wider than the line is
// cut only there).
bool canStartCluster(char32_t prev, char32_t cur);

// Case mapping with the rules of a language ("tr" maps i to dotted capital I, "de" maps the sharp s
// to "SS"); locale is a language code with an optional region ("pt_BR", "es-AR"), "" for the root
// rules. Bytes that are not UTF-8 come out as U+FFFD.
std::string toUpper(std::string_view utf8, std::string_view locale = "");
std::string toLower(std::string_view utf8, std::string_view locale = "");

}  // namespace engine::unicode
