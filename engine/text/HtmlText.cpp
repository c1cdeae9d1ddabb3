/*
 * Turns the simple HTML of text fields into characters with format indices, and writes such text
 * back as HTML. Parsing is one pass over the source: markup goes through parseTag to a stack of
 * formats, entities through decodeEntity, and characters take the format on top of the stack.
 * Paragraph breaks are held back until something follows them, so a closed last paragraph leaves
 * no empty line. Writing goes paragraph by paragraph, and inside each by runs of equal format,
 * with the tags and attributes that the parser understands.
 */
#include "engine/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "engine/text/Unicode.h"

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string r(s);
    // The characters are taken as unsigned char because std::tolower is undefined for negative
    // values, which bytes of UTF-8 can be where char is signed.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

// A no-break space is not among these, so condensing leaves it alone.
bool isWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    std::map<std::string, std::string> attrs;  // names in lower case, values decoded
};

// Decodes the entity at s[i] == '&'. On success stores the character and the length of the entity.
bool decodeEntity(std::string_view s, size_t i, char32_t& cp, size_t& len) {
    size_t semi = s.find(';', i);
    // At most 11 characters may stand between '&' and ';', so a plain "&" in a sentence does not
    // pair with a far semicolon.
    if (semi == std::string_view::npos || semi - i > 12 || semi == i + 1) return false;
    std::string_view body = s.substr(i + 1, semi - i - 1);
    len = semi - i + 1;
    if (body[0] == '#') {
        bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        unsigned long v = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = v * (hex ? 16 : 10) + d;
            // Once out of range the value is held at 0x110000, so further digits cannot overflow
            // it back into the valid range.
            if (v > 0x10FFFF) v = 0x110000;
        }
        // Zero, surrogates and values above 0x10FFFF become the replacement character U+FFFD.
        // "&#x41;" gives 4 * 16 + 1 = 65, the letter A.
        cp = (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? 0xFFFD : static_cast<char32_t>(v);
        return true;
    }
    static const std::map<std::string, char32_t> named = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"lsquo", 0x2018},
        {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"euro", 0x20AC},
        {"middot", 0xB7},  {"deg", 0xB0},     {"times", 0xD7},   {"divide", 0xF7},  {"shy", 0xAD},
        {"sect", 0xA7},    {"para", 0xB6},    {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},
    };
    auto it = named.find(std::string(body));
    if (it == named.end()) return false;
    cp = it->second;
    return true;
}

// One pass only, so decoded text is not decoded again: "&amp;lt;" gives "&lt;". An '&' that begins
// no known entity is copied as it is.
std::string decodeEntities(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len;
        if (s[i] == '&' && decodeEntity(s, i, cp, len)) {
            unicode::appendUtf8(out, cp);
            i += len;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

// Parses the tag starting at s[i] == '<'; returns the index after '>' or npos when it is not a tag.
size_t parseTag(std::string_view s, size_t i, Tag& tag) {
    size_t p = i + 1;
    if (p < s.size() && s[p] == '/') {
        tag.closing = true;
        ++p;
    }
    size_t nb = p;
    while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == ':' || s[p] == '-'))
        ++p;
    // A name must follow '<' or "</" at once, so the sign in "a < b" is not a tag.
    if (p == nb) return std::string_view::npos;
    tag.name = lower(s.substr(nb, p - nb));
    for (;;) {
        while (p < s.size() && isWs(s[p])) ++p;
        if (p >= s.size()) return std::string_view::npos;
        if (s[p] == '>') return p + 1;
        if (s[p] == '/') {
            tag.selfClosing = true;
            ++p;
            continue;
        }
        size_t an = p;
        while (p < s.size() && !isWs(s[p]) && s[p] != '=' && s[p] != '>' && s[p] != '/') ++p;
        // Only '=' can stop the name at its first character here, since white space, '>' and '/'
        // were handled above. A tag with such a nameless attribute is refused.
        if (p == an) return std::string_view::npos;
        std::string name = lower(s.substr(an, p - an));
        while (p < s.size() && isWs(s[p])) ++p;
        std::string value;
        if (p < s.size() && s[p] == '=') {
            ++p;
            while (p < s.size() && isWs(s[p])) ++p;
            if (p >= s.size()) return std::string_view::npos;
            // Inside quotes '>' and '/' belong to the value. Without the closing quote the whole
            // tag is refused.
            if (s[p] == '"' || s[p] == '\'') {
                char q = s[p++];
                size_t e = s.find(q, p);
                if (e == std::string_view::npos) return std::string_view::npos;
                value = decodeEntities(s.substr(p, e - p));
                p = e + 1;
            } else {
                size_t vb = p;
                while (p < s.size() && !isWs(s[p]) && s[p] != '>') ++p;
                value = decodeEntities(s.substr(vb, p - vb));
            }
        }
        // An attribute without '=' is stored with an empty value, and a repeated name keeps its
        // last value.
        tag.attrs[name] = value;
    }
}

bool parseColor(const std::string& v, uint32_t& out) {
    std::string h = v;
    if (!h.empty() && h[0] == '#')
        h = h.substr(1);
    else if (h.size() > 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X'))
        h = h.substr(2);
    else
        return false;
    // The short form doubles each digit: "#fa0" becomes ffaa00.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    // This check comes before std::stoul, which would throw on text without digits and accept a
    // sign.
    if (h.size() != 6 || !std::all_of(h.begin(), h.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    out = static_cast<uint32_t>(std::stoul(h, nullptr, 16));
    return true;
}

// Reads the number at the start and ignores what follows, so "12px" gives 12. Infinity and NaN are
// refused, and out is written even when the result is false.
bool parseNumber(const std::string& v, double& out) {
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return end != v.c_str() && std::isfinite(out);
}

bool isBlock(const std::string& n) {
    return n == "p" || n == "div" || n == "li" || n == "ul" || n == "ol" || n == "tr" || n == "blockquote" ||
           (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6');
}

bool isDropped(const std::string& n) { return n == "script" || n == "style" || n == "head" || n == "title"; }

// Used for a single run, which moves the result out. The first frame is the field's own format
// with nothing set, and it stays on the stack to the end, so current() has a frame to return.
class Parser {
public:
    Parser(const ResolvedFormat& base, bool condense) : base_(base), condense_(condense) {
        stack_.push_back({"", TextFormat{}});
    }

    HtmlContent run(std::string_view s) {
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '<') {
                // Comments are tested before other "<!" markup because they may contain '>'. An
                // unclosed one drops the rest of the source.
                if (s.compare(i, 4, "<!--") == 0) {
                    size_t e = s.find("-->", i + 4);
                    i = e == std::string_view::npos ? s.size() : e + 3;
                    continue;
                }
                if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
                    size_t e = s.find('>', i);
                    i = e == std::string_view::npos ? s.size() : e + 1;
                    continue;
                }
                // A fresh Tag for each attempt: parseTag sets closing and selfClosing but does not
                // clear them.
                Tag tag;
                size_t e = parseTag(s, i, tag);
                if (e != std::string_view::npos) {
                    handleTag(tag);
                    i = e;
                    continue;
                }
                // Only the '<' is taken as text, and reading goes on right after it, so entities
                // and tags further on still count.
                text('<');
                ++i;
                continue;
            }
            if (c == '&') {
                char32_t cp;
                size_t len;
                if (decodeEntity(s, i, cp, len)) {
                    // Goes to text() and not space(), so white space written as an entity is not
                    // condensed.
                    text(cp);
                    i += len;
                    continue;
                }
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
                ++i;
                if (condense_)
                    space();
                else
                    lineBreak();
                continue;
            }
            if (isWs(c) && condense_) {
                space();
                ++i;
                continue;
            }
            // One UTF-8 character.
            size_t len = 1;
            unsigned char uc = static_cast<unsigned char>(c);
            if (uc >= 0xF0)
                len = 4;
            else if (uc >= 0xE0)
                len = 3;
            else if (uc >= 0xC0)
                len = 2;
            // A sequence cut off by the end of the source must not read past it.
            len = std::min(len, s.size() - i);
            for (char32_t cp : unicode::decodeUtf8(s.substr(i, len))) text(cp);
            i += len;
        }
        return std::move(out_);
    }

private:
    const TextFormat& current() const { return stack_.back().fmt; }

    uint32_t formatIndex(const TextFormat& f) {
        // Neighbouring characters mostly share a format, so the last one is compared first and the
        // key is built only on a change. The size test covers the start, when formats is still
        // empty.
        if (lastIndex_ < out_.formats.size() && out_.formats[lastIndex_] == f) return lastIndex_;
        auto [it, added] = ids_.emplace(formatKey(f), static_cast<uint32_t>(out_.formats.size()));
        if (added) out_.formats.push_back(f);
        lastIndex_ = it->second;
        return it->second;
    }

    // text and fmtOf must stay the same length, so a character is added to or removed from both
    // together.
    void push(char32_t cp, uint32_t fmt) {
        out_.text.push_back(cp);
        out_.fmtOf.push_back(fmt);
    }

    // A paragraph break takes the character format of the character before it and the paragraph
    // format around it.
    void pushParagraphBreak() {
        // Needs at least one character already written, which both callers check. It is a copy,
        // because formatIndex may grow formats and move its elements.
        TextFormat f = out_.formats[out_.fmtOf.back()];
        f.align = current().align;
        f.leading = current().leading;
        push('\n', formatIndex(f));
    }

    // White space before a line break does not show (condensed white space only).
    void dropTrailingSpace() {
        // lastSpace_ is true only after space(), so a space from an entity or after a list bullet
        // is kept.
        if (condense_ && lastSpace_ && !out_.text.empty() && out_.text.back() == ' ') {
            out_.text.pop_back();
            out_.fmtOf.pop_back();
        }
        lastSpace_ = false;
    }

    // A paragraph break waits for the paragraph's first character.
    void flushBreak() {
        if (!pendingBreak_) return;
        pendingBreak_ = false;
        dropTrailingSpace();
        // An hr at the very start leaves a break pending with no text before it, and none is
        // written then.
        if (out_.text.empty()) return;
        pushParagraphBreak();
    }

    void text(char32_t cp) {
        if (dropDepth_ > 0) return;
        flushBreak();
        push(cp, formatIndex(current()));
        lastSpace_ = false;
    }

    void space() {
        if (dropDepth_ > 0 || lastSpace_) return;
        // Condensed white space at the start of the text or of a line does not show.
        if (out_.text.empty() || out_.text.back() == '\n') return;
        text(' ');
        lastSpace_ = true;
    }

    void lineBreak() {
        if (dropDepth_ > 0) return;
        // The pending paragraph break goes out first, so a br after a closed paragraph gives an
        // empty line.
        flushBreak();
        dropTrailingSpace();
        push('\n', formatIndex(current()));
    }

    void startBlock() {
        if (dropDepth_ > 0) return;
        // With condensed white space, the space between two paragraphs has already brought out the
        // pending break. Removing that space uncovers the '\n', and the test below then adds no
        // second one.
        dropTrailingSpace();
        // A pending break is written even after a '\n', which keeps empty paragraphs: a, an empty
        // p and b give "a\n\nb". Without one, blocks opened inside each other share a single
        // break.
        if (pendingBreak_ || (!out_.text.empty() && out_.text.back() != '\n')) {
            pendingBreak_ = false;
            if (!out_.text.empty()) pushParagraphBreak();
        }
    }

    void handleTag(const Tag& t) {
        const std::string& n = t.name;
        if (isDropped(n)) {
            // A self-closed tag has no content to drop, and counting it would hide the text after
            // it.
            if (t.selfClosing) return;
            if (!t.closing)
                ++dropDepth_;
            else if (dropDepth_ > 0)
                --dropDepth_;
            return;
        }
        if (t.closing) {
            // Finds the innermost open tag of this name and drops it with everything opened inside
            // it. A closing tag without a partner changes no format, and the loop stops before
            // frame 0.
            for (size_t k = stack_.size(); k-- > 1;) {
                if (stack_[k].name == n) {
                    stack_.resize(k);
                    break;
                }
            }
            // A flag and not a count, so closing li and ul in a row asks for one break.
            if (isBlock(n) && !out_.text.empty()) pendingBreak_ = true;
            return;
        }
        if (n == "br") {
            lineBreak();
            return;
        }
        if (n == "hr") {
            startBlock();
            // startBlock ends the line and this asks for another break, so "a", hr and "b" give
            // "a\n\nb".
            pendingBreak_ = true;
            return;
        }
        TextFormat f = current();
        bool known = true;
        if (n == "b" || n == "strong") {
            f.bold = true;
        } else if (n == "i" || n == "em") {
            f.italic = true;
        } else if (n == "u") {
            f.underline = true;
        } else if (n == "a") {
            auto h = t.attrs.find("href");
            // Without href the url is set to empty and not left as inherited.
            f.url = h != t.attrs.end() ? h->second : "";
            auto tg = t.attrs.find("target");
            if (tg != t.attrs.end()) f.target = tg->second;
        } else if (n == "font") {
            fontAttrs(t, f);
        } else if (n == "textformat") {
            double v;
            auto l = t.attrs.find("leading");
            if (l != t.attrs.end() && parseNumber(l->second, v)) f.leading = v;
        } else if (n == "span" || isBlock(n)) {
            // Containers whose closing tag must find them.
        } else {
            // An unknown tag gets no frame, so its content keeps the surrounding format.
            known = false;
        }
        if (isBlock(n)) {
            // Called before the new frame is pushed, so the break takes align and leading from the
            // surrounding format.
            startBlock();
            auto a = t.attrs.find("align");
            if (a != t.attrs.end()) {
                if (auto al = textAlignFromName(a->second)) f.align = *al;
            }
        }
        if (!known) return;
        if (!t.selfClosing) stack_.push_back({n, f});
        if (n == "li") {
            // Written after the push, so the bullet has the format of the li.
            text(0x2022);
            text(' ');
        }
    }

    void fontAttrs(const Tag& t, TextFormat& f) {
        uint32_t col;
        double v;
        for (const auto& [k, val] : t.attrs) {
            if (k == "color" && parseColor(val, col)) {
                f.color = col;
            } else if (k == "size" && !val.empty()) {
                if ((val[0] == '+' || val[0] == '-') && parseNumber(val, v)) {
                    // Relative sizes add up when nested: from a base of 12, "+2" gives 14 and
                    // another "+2" inside it 16. The result does not go below 1.
                    double cur = f.size ? *f.size : base_.size;
                    f.size = std::max(1.0, cur + v);
                } else if (parseNumber(val, v) && v > 0) {
                    f.size = v;
                }
            } else if (k == "face" && !val.empty()) {
                f.font = val;
            } else if (k == "letterspacing" && parseNumber(val, v)) {
                f.letterSpacing = v;
            } else if (k == "outlinecolor" && parseColor(val, col)) {
                f.outlineColor = col;
            } else if (k == "outlinewidth" && parseNumber(val, v)) {
                f.outlineWidth = std::max(0.0, v);
            }
        }
    }

    struct Frame {
        std::string name;
        TextFormat fmt;
    };
    // Only its size is read, as the start for relative sizes.
    ResolvedFormat base_;
    bool condense_;
    std::vector<Frame> stack_;
    HtmlContent out_;
    std::unordered_map<std::string, uint32_t> ids_;
    uint32_t lastIndex_ = 0;
    bool pendingBreak_ = false;
    bool lastSpace_ = false;
    int dropDepth_ = 0;
};

std::string hexColor(uint32_t c) {
    char buf[8];
    // '#', six digits and the closing zero fill the 8 bytes exactly; the mask keeps the number to
    // six digits.
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}

std::string number(double v) {
    char buf[32];
    // Leaves out needless zeros: 12.0 is written as "12" and 1.5 as "1.5".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace

// With both quotes escaped, the result also fits inside a quoted attribute. Only ASCII bytes are
// replaced, so UTF-8 sequences pass through whole.
std::string escapeHtml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

HtmlContent parseHtmlText(std::string_view html, const ResolvedFormat& base, bool condenseWhite) {
    return Parser(base, condenseWhite).run(html);
}

std::string toHtmlText(const std::u32string& text, const std::vector<uint32_t>& fmtOf,
                       const std::vector<ResolvedFormat>& formats) {
    std::string out;
    if (text.empty() || formats.empty()) return out;
    const size_t n = text.size();
    auto fmtAt = [&](size_t i) -> const ResolvedFormat& {
        // A character with no index, or one out of range, takes format 0, which exists because
        // empty formats returned above.
        uint32_t f = i < fmtOf.size() ? fmtOf[i] : 0;
        return formats[f < formats.size() ? f : 0];
    };
    size_t i = 0;
    for (;;) {
        size_t pe = i;
        while (pe < n && !unicode::isLineBreak(text[pe])) ++pe;
        // The paragraph's first character gives its align and leading; in an empty paragraph that
        // is the line break itself.
        const ResolvedFormat& pf = fmtAt(i < n ? i : n - 1);
        bool lead = pf.leading != 0;
        if (lead) out += "<textformat leading=\"" + number(pf.leading) + "\">";
        out += "<p align=\"";
        out += textAlignName(pf.align);
        out += "\">";
        for (size_t r = i; r < pe;) {
            // Formats are compared by value, so different indices with equal formats still make
            // one run.
            size_t e = r + 1;
            while (e < pe && fmtAt(e) == fmtAt(r)) ++e;
            const ResolvedFormat& f = fmtAt(r);
            out += "<font face=\"" + escapeHtml(f.font) + "\" size=\"" + number(f.size) + "\" color=\"" +
                   hexColor(f.color) + "\"";
            if (f.letterSpacing != 0) out += " letterspacing=\"" + number(f.letterSpacing) + "\"";
            if (f.outlineWidth > 0)
                out += " outlinecolor=\"" + hexColor(f.outlineColor) + "\" outlinewidth=\"" +
                       number(f.outlineWidth) + "\"";
            out += ">";
            if (!f.url.empty()) {
                out += "<a href=\"" + escapeHtml(f.url) + "\"";
                if (!f.target.empty()) out += " target=\"" + escapeHtml(f.target) + "\"";
                out += ">";
            }
            if (f.bold) out += "<b>";
            if (f.italic) out += "<i>";
            if (f.underline) out += "<u>";
            out += escapeHtml(unicode::encodeUtf8(std::u32string_view(text).substr(r, e - r)));
            if (f.underline) out += "</u>";
            if (f.italic) out += "</i>";
            if (f.bold) out += "</b>";
            if (!f.url.empty()) out += "</a>";
            out += "</font>";
            r = e;
        }
        out += "</p>";
        if (lead) out += "</textformat>";
        if (pe >= n) break;
        i = pe + 1;
        // "\r\n" counts as one line end.
        if (text[pe] == '\r' && i < n && text[i] == '\n') ++i;
        // Text that ends in a line break has an empty last paragraph. "a\n" writes a second, empty
        // p, which makes the parser write out the pending break and return "a\n".
        if (i >= n) {
            out += "<p align=\"";
            out += textAlignName(pf.align);
            out += "\"></p>";
            break;
        }
    }
    return out;
}

}  // namespace engine
