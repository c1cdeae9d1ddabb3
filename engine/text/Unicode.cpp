/*
 * Converts text between UTF-8, UTF-32 and UTF-16 and answers what layout asks about characters:
 * script, direction, clusters, line breaks, case. Results are indexed by UTF-32 character, while
 * ICU counts UTF-16 units, so whole texts go through toUtf16 and its charOf table brings ICU's
 * positions back. ICU is reached through the table from IcuApi::get(), which may be null; the
 * functions that ask for it then fall back to simple rules instead of failing.
 */
#include "engine/text/Unicode.h"

#include <algorithm>

#include "engine/text/IcuApi.h"

namespace engine::unicode {

// Each byte that does not begin a well-formed character gives one U+FFFD, and decoding resumes at
// the very next byte. So E2 82 41 becomes U+FFFD, U+FFFD, 'A': the 41 breaks the sequence, then 82
// is a stray continuation byte. graphemeEnds depends on this one-for-one rule to find byte offsets
// again.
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
        // A sequence cut short by the end of the text is refused here, which also keeps the loop
        // below from reading past the view.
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
        // C0 AF, for example, decodes to 0x2F, below the 0x80 that two bytes must reach, so it
        // ends up as two U+FFFD. The upper limit matters for four bytes, whose bits can hold up to
        // 0x1FFFFF.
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

// Values that UTF-8 cannot hold are replaced by U+FFFD, so what is appended is well formed
// whatever the input. U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving E2, then 82
// and AC from the two lower groups of six bits.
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

// Decodes only the bytes before the offset and counts them; an offset past the end counts the
// whole text. The offset is meant to sit on a character's first byte, as a sequence cut by it
// counts one per byte.
size_t charIndexOfByte(std::string_view s, size_t byteOffset) {
    return decodeUtf8(s.substr(0, std::min(byteOffset, s.size()))).size();
}

namespace {

bool isAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

// The text in UTF-16 for ICU, with the character index of every code unit (and one past the end).
struct Utf16 {
    std::u16string s;
    std::vector<int32_t> charOf;
    int32_t length() const { return static_cast<int32_t>(s.size()); }
};

// Surrogates and values out of range become U+FFFD first, so the result holds no unpaired
// surrogate and charOf has exactly one entry per unit plus the end.
Utf16 toUtf16(std::u32string_view t) {
    Utf16 u;
    u.s.reserve(t.size());
    u.charOf.reserve(t.size() + 1);
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t cp = t[i];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp > 0xFFFF) {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 before the split. U+1F600:
            // 0x1F600 >> 10 is 0x7D, giving D83D, and the low ten bits 0x200 give DE00.
            u.s.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
            u.s.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
            // The high half's entry; the push after the branches adds the low half's, so both
            // units lead to the same character.
            u.charOf.push_back(static_cast<int32_t>(i));
        } else {
            u.s.push_back(static_cast<char16_t>(cp));
        }
        u.charOf.push_back(static_cast<int32_t>(i));
    }
    u.charOf.push_back(static_cast<int32_t>(t.size()));
    return u;
}

std::string fromUtf16(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // An unpaired surrogate skips this branch and is turned into U+FFFD by appendUtf8.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Flags where a line (line true) or a grapheme cluster may start, one per character and one past
// the end. The end is flagged in every case; for text that is not empty the first flag stays 0, as
// the start of the text goes without saying.
std::vector<uint8_t> boundaries(std::u32string_view t, bool line) {
    std::vector<uint8_t> out(t.size() + 1, 0);
    out[t.size()] = 1;
    if (t.empty()) return out;
    const IcuApi* icu = IcuApi::get();
    // "ab  cd" gets a flag at 4, the 'c', and at the end; the second space gets none, so a row of
    // spaces is not split.
    if (!icu && line) {
        // Without ICU a line may start after a space only; spaces stay with the line before.
        for (size_t i = 1; i < t.size(); ++i) out[i] = isSpace(t[i - 1]) && !isSpace(t[i]);
        return out;
    }
    // The breakers belong to the ICU table and are reused from call to call, so they are not
    // closed here. One that is null leads to the fallback below, where a line, too, may start at
    // any character.
    UBreakIterator* it = icu ? (line ? icu->lineBreaker : icu->charBreaker) : nullptr;
    if (!it) {
        // Without ICU's data every character stands alone: nothing is joined or lost.
        std::fill(out.begin() + 1, out.end(), 1);
        return out;
    }
    Utf16 u = toUtf16(t);
    UErrorCode err = U_ZERO_ERROR;
    icu->ubrk_setText(it, u.s.data(), u.length(), &err);
    if (U_FAILURE(err)) {
        std::fill(out.begin() + 1, out.end(), 1);
        return out;
    }
    for (int32_t b = icu->ubrk_next(it); b != UBRK_DONE; b = icu->ubrk_next(it)) {
        // b counts UTF-16 units. For U+1F600 followed by 'a', charOf is 0, 0, 1, 2, so a boundary
        // at unit 2 flags character 1.
        if (b > 0 && b <= u.length()) out[u.charOf[b]] = 1;
    }
    // The iterator keeps a pointer to the text; it must not outlive it.
    err = U_ZERO_ERROR;
    icu->ubrk_setText(it, nullptr, 0, &err);
    return out;
}

// Nine is the canonical combining class that Unicode gives to viramas, whatever their script.
bool isViramaOf(const IcuApi& icu, char32_t cp) {
    return icu.u_getCombiningClass(static_cast<UChar32>(cp)) == 9;
}

// Narrows ICU's scripts to those the engine tells apart; the rest become Other. The folding into
// Han loses the difference between kana and ideographs, which is why isKana asks icuScript and not
// scriptOf.
Script fromIcu(UScriptCode sc) {
    switch (sc) {
        case USCRIPT_COMMON:
            return Script::Common;
        case USCRIPT_INHERITED:
            return Script::Inherited;
        case USCRIPT_LATIN:
            return Script::Latin;
        case USCRIPT_GREEK:
            return Script::Greek;
        case USCRIPT_CYRILLIC:
            return Script::Cyrillic;
        case USCRIPT_ARMENIAN:
            return Script::Armenian;
        case USCRIPT_HEBREW:
            return Script::Hebrew;
        case USCRIPT_ARABIC:
            return Script::Arabic;
        case USCRIPT_SYRIAC:
            return Script::Syriac;
        case USCRIPT_THAANA:
            return Script::Thaana;
        case USCRIPT_DEVANAGARI:
            return Script::Devanagari;
        case USCRIPT_BENGALI:
            return Script::Bengali;
        case USCRIPT_GURMUKHI:
            return Script::Gurmukhi;
        case USCRIPT_GUJARATI:
            return Script::Gujarati;
        case USCRIPT_ORIYA:
            return Script::Oriya;
        case USCRIPT_TAMIL:
            return Script::Tamil;
        case USCRIPT_TELUGU:
            return Script::Telugu;
        case USCRIPT_KANNADA:
            return Script::Kannada;
        case USCRIPT_MALAYALAM:
            return Script::Malayalam;
        case USCRIPT_SINHALA:
            return Script::Sinhala;
        case USCRIPT_THAI:
            return Script::Thai;
        case USCRIPT_LAO:
            return Script::Lao;
        case USCRIPT_TIBETAN:
            return Script::Tibetan;
        case USCRIPT_MYANMAR:
            return Script::Myanmar;
        case USCRIPT_GEORGIAN:
            return Script::Georgian;
        case USCRIPT_HANGUL:
            return Script::Hangul;
        case USCRIPT_ETHIOPIC:
            return Script::Ethiopic;
        case USCRIPT_KHMER:
            return Script::Khmer;
        // One run for the shaper and one CJK face: Han with the kana and bopomofo.
        case USCRIPT_HAN:
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
        case USCRIPT_BOPOMOFO:
            return Script::Han;
        default:
            return Script::Other;
    }
}

// Gives ICU's own code, before fromIcu merges scripts. Callers check that cp is at most 0x10FFFF
// before the cast to a signed type. A failed lookup gives the unknown script, which fromIcu turns
// into Other.
UScriptCode icuScript(char32_t cp) {
    const IcuApi* icu = IcuApi::get();
    // Without ICU only the ASCII letters are known to be Latin.
    if (!icu) return isAsciiLetter(cp) ? USCRIPT_LATIN : USCRIPT_COMMON;
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode sc = icu->uscript_getScript(static_cast<UChar32>(cp), &err);
    return U_FAILURE(err) ? USCRIPT_UNKNOWN : sc;
}

// True for what can lift a level above 0: right-to-left letters, Arabic digits and the explicit
// direction controls. Text with none of these is left to right throughout, so bidiLevels can skip
// ICU's algorithm for it.
bool needsBidi(const IcuApi& icu, char32_t cp) {
    switch (icu.u_charDirection(static_cast<UChar32>(cp))) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_ARABIC_NUMBER:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            return true;
        default:
            return false;
    }
}

std::string mapCase(std::string_view utf8, std::string_view locale, bool upper) {
    // Decoding first replaces bytes that are not UTF-8, so ICU never sees them.
    std::u32string text = decodeUtf8(utf8);
    const IcuApi* icu = IcuApi::get();
    if (!icu) {
        // Only ASCII letters change without ICU; every other character is kept as it is.
        for (char32_t& c : text) {
            if (upper && c >= 'a' && c <= 'z') c -= 'a' - 'A';
            if (!upper && c >= 'A' && c <= 'Z') c += 'a' - 'A';
        }
        return encodeUtf8(text);
    }
    Utf16 src = toUtf16(text);
    std::string id(locale);
    // ICU writes locale ids with underscores, so "tr-TR" is passed as "tr_TR". The locale changes
    // the result for some letters: in Turkish, 'i' becomes U+0130 in upper case.
    std::replace(id.begin(), id.end(), '-', '_');
    auto map = upper ? icu->u_strToUpper : icu->u_strToLower;
    // Case mapping can lengthen text: U+00DF becomes "SS". Twenty of them need 40 units against
    // the 36 reserved here, so the first attempt overflows, n comes back as 40, and the second
    // attempt runs with a buffer of just that size.
    std::u16string out(src.s.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n =
            map(out.data(), static_cast<int32_t>(out.size()), src.s.data(), src.length(), id.c_str(), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<size_t>(n), u'\0');
            continue;
        }
        // On failure the text keeps its case. A result that fills the buffer exactly, as on a
        // second attempt, only brings ICU's warning of a missing terminator, which U_FAILURE does
        // not count.
        if (U_FAILURE(err)) return encodeUtf8(text);
        out.resize(static_cast<size_t>(n));
        break;
    }
    return fromUtf16(out);
}

}  // namespace

// Values past U+10FFFF are answered here because icuScript expects a real code point.
Script scriptOf(char32_t cp) {
    if (cp > 0x10FFFF) return Script::Other;
    return fromIcu(icuScript(cp));
}

// Gives the four-letter ISO 15924 code. Other shares "Zyyy" with Common, and kana gives "Hani"
// because fromIcu has already made it Han. The results are string literals, so nobody frees them.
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
    // U+0300 is the first combining mark, so ASCII and Latin-1 text is answered without asking
    // ICU.
    if (cp < 0x0300 || cp > 0x10FFFF) return false;
    // Joiners and skin-tone modifiers are not marks by category, but they belong to the character
    // before them all the same.
    if (cp == 0x200C || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF)) return true;
    const IcuApi* icu = IcuApi::get();
    // Without ICU only the joiners and skin tones above count as marks.
    if (!icu) return false;
    int8_t t = icu->u_charType(static_cast<UChar32>(cp));
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

// This engine's policy, not a property: what never reaches the renderer.
bool isIgnorable(char32_t cp) {
    // Newline and carriage return fall in the first range, so code that must see line breaks has
    // to ask isLineBreak before dropping what is ignorable. U+200C and U+200D are left out on
    // purpose of the ranges around them: they steer how neighbours join, and isMark ties them to
    // the character before.
    return (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || cp == 0xFEFF ||
           cp == 0x200B || (cp >= 0x200E && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F);
}

// Looks at one character only, so a carriage return and newline pair answers true twice; treating
// the pair as one break is up to the caller.
bool isLineBreak(char32_t cp) { return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029; }

// No-break spaces are not spaces here: U+00A0 and U+202F are not listed and U+2007 is cut out of
// its range. Otherwise the fallback in boundaries would let a line start after them.
bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A && cp != 0x2007) ||
           cp == 0x205F || cp == 0x3000;
}

bool isKana(char32_t cp) {
    if (cp > 0x10FFFF) return false;
    UScriptCode sc = icuScript(cp);
    return sc == USCRIPT_HIRAGANA || sc == USCRIPT_KATAKANA || sc == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool isHangul(char32_t cp) { return cp <= 0x10FFFF && icuScript(cp) == USCRIPT_HANGUL; }

// The script settles Han, kana, bopomofo and Hangul. The line-break class then catches characters
// of other scripts that wrap like ideographs, such as U+1F600, whose script is Common. Without ICU
// the answer is false for everything.
bool isIdeographic(char32_t cp) {
    if (cp > 0x10FFFF) return false;
    Script s = scriptOf(cp);
    if (s == Script::Han || s == Script::Hangul) return true;
    const IcuApi* icu = IcuApi::get();
    if (!icu) return false;
    switch (icu->u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_LINE_BREAK)) {
        case U_LB_IDEOGRAPHIC:
        case U_LB_H2:
        case U_LB_H3:
        case U_LB_JL:
        case U_LB_JV:
        case U_LB_JT:
            return true;
        default:
            return false;
    }
}

// Coarser than ICU's classes: paragraph and segment separators count as white space, and signs
// such as '+' and '$', like the direction controls, become ON. bidiLevels does not use it; ICU
// works from its own classes there.
Bidi bidiClass(char32_t cp) {
    if (cp > 0x10FFFF) return Bidi::ON;
    const IcuApi* icu = IcuApi::get();
    // Without ICU every character runs left to right.
    if (!icu) return Bidi::L;
    switch (icu->u_charDirection(static_cast<UChar32>(cp))) {
        case U_LEFT_TO_RIGHT:
            return Bidi::L;
        case U_RIGHT_TO_LEFT:
            return Bidi::R;
        case U_RIGHT_TO_LEFT_ARABIC:
            return Bidi::AL;
        case U_EUROPEAN_NUMBER:
            return Bidi::EN;
        case U_ARABIC_NUMBER:
            return Bidi::AN;
        case U_COMMON_NUMBER_SEPARATOR:
            return Bidi::CS;
        case U_DIR_NON_SPACING_MARK:
            return Bidi::NSM;
        case U_WHITE_SPACE_NEUTRAL:
        case U_SEGMENT_SEPARATOR:
        case U_BLOCK_SEPARATOR:
            return Bidi::WS;
        default:
            return Bidi::ON;
    }
}

// Gives each character its embedding level, even for left to right and odd for right to left, and
// the paragraph's direction in rtl. Expects a single paragraph. If ICU is absent or fails, or
// nothing calls for reordering, the levels stay 0 and rtl false.
void bidiLevels(std::u32string_view para, std::vector<uint8_t>& levels, bool& rtl) {
    levels.assign(para.size(), 0);
    rtl = false;
    const IcuApi* icu = IcuApi::get();
    if (!icu || std::none_of(para.begin(), para.end(), [icu](char32_t cp) { return needsBidi(*icu, cp); }))
        return;
    Utf16 u = toUtf16(para);
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = icu->ubidi_open();
    if (!bidi) return;
    // The first strong character sets the direction, left to right if there is none. Three Latin
    // letters, a space and three Hebrew ones get levels 0 0 0 0 1 1 1; with the Hebrew first they
    // are 1 1 1 1 2 2 2 and rtl is true.
    icu->ubidi_setPara(bidi, u.s.data(), u.length(), UBIDI_DEFAULT_LTR, nullptr, &err);
    const UBiDiLevel* lv = U_SUCCESS(err) ? icu->ubidi_getLevels(bidi, &err) : nullptr;
    if (U_SUCCESS(err) && lv) {
        rtl = (icu->ubidi_getParaLevel(bidi) & 1) != 0;
        for (int32_t k = 0; k < u.length(); ++k) levels[u.charOf[k]] = lv[k];
    }
    // The levels belong to bidi, so they have to be copied out before it is closed.
    icu->ubidi_close(bidi);
}

std::vector<uint8_t> lineBreaks(std::u32string_view para) { return boundaries(para, true); }

std::vector<uint8_t> graphemeStarts(std::u32string_view text) {
    std::vector<uint8_t> out = boundaries(text, false);
    const IcuApi* icu = IcuApi::get();
    if (!icu) return out;
    // Conjuncts (consonant, virama, consonant) are one cluster for a reader of Hindi; the rule that
    // says so is newer than the ICU this builds on, so it is applied here.
    for (size_t i = 1; i < text.size(); ++i) {
        // For U+0915 U+094D U+0937, a start reported at index 2 is cleared, because a virama
        // precedes a letter of its own script, and the three form one cluster. A Latin letter
        // after a virama keeps its start. The flag past the end is never touched.
        if (out[i] && isViramaOf(*icu, text[i - 1]) && icu->u_isalpha(static_cast<UChar32>(text[i])) &&
            scriptOf(text[i]) == scriptOf(text[i - 1]))
            out[i] = 0;
    }
    return out;
}

// Byte offsets at which the clusters end, rising, with the last equal to the text's size. With
// ICU, 'e', U+0301, 'x' starts its characters at bytes 0, 1 and 3 of 4, and the ends are 3 and 4.
std::vector<size_t> graphemeEnds(std::string_view utf8) {
    if (utf8.empty()) return {};
    std::u32string t = decodeUtf8(utf8);
    std::vector<uint8_t> starts = graphemeStarts(t);
    // Byte offset of every character: decoding turns each bad byte into one character.
    std::vector<size_t> offset(t.size() + 1, utf8.size());
    size_t i = 0, c = 0;
    while (i < utf8.size() && c < t.size()) {
        offset[c] = i;
        std::string one;
        appendUtf8(one, t[c]);
        // A decoded U+FFFD may have stood in the text itself, as three bytes, or replace one bad
        // byte. Comparing the bytes tells which; a wrong step here would shift every later offset.
        bool good = t[c] != 0xFFFD || utf8.compare(i, one.size(), one) == 0;
        i += good ? one.size() : 1;
        ++c;
    }
    std::vector<size_t> ends;
    for (size_t k = 1; k <= t.size(); ++k) {
        if (starts[k]) ends.push_back(offset[k]);
    }
    if (ends.empty() || ends.back() != utf8.size()) ends.push_back(utf8.size());
    return ends;
}

// prevPrev is 0 when there is no such character. It is there because line rules look back across
// spaces: with ICU, '(' then a space forbids a break before 'a', while the space alone allows it.
// The flag read is that of cur, the last character.
bool canBreakBetween(char32_t prevPrev, char32_t prev, char32_t cur) {
    std::u32string t;
    if (prevPrev) t.push_back(prevPrev);
    t.push_back(prev);
    t.push_back(cur);
    return lineBreaks(t)[t.size() - 1] != 0;
}

// Judges by these two characters alone. Where clusters depend on more than that, as in a row of
// flag emoji, graphemeStarts needs the whole text.
bool canStartCluster(char32_t prev, char32_t cur) {
    char32_t t[2] = {prev, cur};
    return graphemeStarts(std::u32string_view(t, 2))[1] != 0;
}

// In both functions malformed bytes come back as U+FFFD even if no letter changes, and the result
// may differ in length from the input, so byte offsets do not carry over.
std::string toUpper(std::string_view utf8, std::string_view locale) { return mapCase(utf8, locale, true); }
std::string toLower(std::string_view utf8, std::string_view locale) { return mapCase(utf8, locale, false); }

}  // namespace engine::unicode
