#pragma once
// The little of Unicode that text layout needs without a full ICU: UTF-8 coding, the script of a
// character (to pick a font and tell the shaper), its bidirectional class, and where a line may break.
#include <cstdint>
#include <string>
#include <string_view>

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

// Whether a line may break between prev and cur (cur starts the new line). Spaces stay at the end of
// the line they follow.
bool canBreakBetween(char32_t prevPrev, char32_t prev, char32_t cur);
// Whether a character may start a line when a word is cut because it is wider than the line.
bool canStartCluster(char32_t prev, char32_t cur);

}  // namespace engine::unicode
