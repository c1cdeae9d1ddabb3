/*
 * Breaks formatted text into positioned lines and draws them onto a surface. build splits the text
 * into paragraphs; for each, layoutParagraph resolves direction levels, picks fonts, measures
 * items into per-character advances, fills lines and has addLine place the runs, so later steps
 * rely on arrays the earlier ones filled. Those arrays are indexed by position in text_. Boxes
 * hold x relative to their line, which lets build align the lines last. The queries and render
 * only read the result, so build has to run before them.
 */
#include "engine/text/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace unicode;

namespace {

// Slack for sums of fractional advances, so that a line exactly as wide as the limit is not
// wrapped by rounding error.
constexpr double kEps = 1e-6;
constexpr int kTabSpaces = 4;

// Fonts are opened at whole pixel sizes from 1 to 2048. Measuring code makes up the difference
// with k = size / px: for size 12.5, px is 13 and k about 0.96.
int pixelSize(double size) { return static_cast<int>(std::lround(std::clamp(size, 1.0, 2048.0))); }

}  // namespace

void TextLayout::build(FontRegistry& reg, const std::u32string& text, const std::vector<uint32_t>& fmtOf,
                       const std::vector<ResolvedFormat>& formats, const Params& p) {
    text_ = text;
    fmtOf_ = fmtOf;
    formats_ = formats;
    // Format 0 has to exist, because missing and out-of-range indices fall back to it below.
    if (formats_.empty()) formats_.emplace_back();
    const int n = static_cast<int>(text_.size());
    fmtOf_.resize(n, 0);
    for (auto& f : fmtOf_) {
        if (f >= formats_.size()) f = 0;
    }
    lines_.clear();
    items_.clear();
    itemCursor_ = 0;
    boxes_.assign(n, {});
    adv_.assign(n, 0);
    level_.assign(n, 0);
    // One entry more than the text has characters. The preset 1 makes paragraph edges count as
    // breaks and cluster starts, since layoutParagraph overwrites only the positions inside a
    // paragraph.
    breakAt_.assign(n + 1, 1);
    clusterAt_.assign(n + 1, 1);
    face_.assign(n, {});
    script_.assign(n, Script::Common);
    missingGlyphs_ = 0;
    // Chains are looked up once per format and build; the registry keeps them while nothing is
    // registered.
    chains_.assign(formats_.size(), nullptr);

    // Han characters take the face of the text's language: kana mean Japanese, hangul Korean.
    cjk_ = CjkVariant::SC;
    // The first kana settles the matter, while hangul lets the scan go on because a later kana
    // overrides it. This has to come before the first chainOf call, which passes cjk_ to the
    // registry.
    for (char32_t c : text_) {
        if (isKana(c)) {
            cjk_ = CjkVariant::JP;
            break;
        }
        if (isHangul(c)) cjk_ = CjkVariant::KR;
    }

    double y = 0;
    int i = 0;
    for (;;) {
        int pb = i, pe = pb;
        while (pe < n && !isLineBreak(text_[pe])) ++pe;
        int after = pe;
        if (pe < n) {
            after = pe + 1;
            // CR LF counts as one break, so "a\r\nb" makes two paragraphs and not three.
            if (text_[pe] == '\r' && after < n && text_[after] == '\n') ++after;
        }
        layoutParagraph(reg, pb, pe, after, p, y);
        if (pe >= n) break;
        i = after;
        if (i >= n) {  // a text that ends with a line break has an empty last line
            layoutParagraph(reg, n, n, n, p, y);
            break;
        }
    }
    if (lines_.empty()) layoutParagraph(reg, 0, 0, 0, p, y);

    textWidth_ = 0;
    for (auto& l : lines_) textWidth_ = std::max(textWidth_, l.width);
    // y has moved past the last line's leading, which is not part of the text's height. The loop
    // above adds at least one line even for empty text, so back() is valid.
    textHeight_ = y - lines_.back().leading;

    double alignW = p.alignWidth >= 0 ? p.alignWidth : textWidth_;
    for (auto& l : lines_) {
        // The line's first character decides the alignment. An empty last line takes the last
        // character's format, and empty text takes emptyFormat.
        int f = l.begin < n ? static_cast<int>(fmtOf_[l.begin]) : (n > 0 ? fmtOf_[n - 1] : p.emptyFormat);
        if (f < 0 || f >= static_cast<int>(formats_.size())) f = 0;
        switch (formats_[f].align) {
            case TextAlign::Center:
                l.x = (alignW - l.width) / 2;
                break;
            case TextAlign::Right:
                l.x = alignW - l.width;
                break;
            default:
                l.x = 0;
                break;
        }
    }
}

// Lays out [pb, pe) as one or more lines and moves y past them. after is where the next paragraph
// starts, so the last line also owns the line break characters between pe and after.
void TextLayout::layoutParagraph(FontRegistry& reg, int pb, int pe, int after, const Params& p, double& y) {
    const int n = static_cast<int>(text_.size());
    int paraFmt =
        pb < n ? static_cast<int>(fmtOf_[pb]) : (n > 0 ? static_cast<int>(fmtOf_[n - 1]) : p.emptyFormat);
    if (paraFmt < 0 || paraFmt >= static_cast<int>(formats_.size())) paraFmt = 0;
    if (pb == pe) {
        addLine(reg, pb, pe, after, false, paraFmt, y);
        return;
    }
    bool rtl = false;
    resolveLevels(pb, pe, rtl);
    // Break opportunities and clusters of the whole paragraph: a dictionary needs the whole text.
    const std::u32string_view para = std::u32string_view(text_).substr(pb, pe - pb);
    std::vector<uint8_t> breaks = lineBreaks(para), clusters = graphemeStarts(para);
    for (int i = pb + 1; i < pe; ++i) {
        breakAt_[i] = breaks[i - pb];
        clusterAt_[i] = clusters[i - pb];
    }
    chooseFonts(reg, pb, pe);

    // Items: stretches of one format, face, script and level; each is shaped on its own.
    size_t firstItem = items_.size();
    for (int i = pb; i < pe;) {
        int j = i + 1;
        while (j < pe && fmtOf_[j] == fmtOf_[i] && face_[j] == face_[i] && script_[j] == script_[i] &&
               level_[j] == level_[i])
            ++j;
        items_.push_back({i, j, fmtOf_[i], face_[i], script_[i], level_[i]});
        i = j;
    }
    // Needs breakAt_ filled for the paragraph, because pieceEnd cuts the items at it.
    for (size_t k = firstItem; k < items_.size(); ++k) measureItem(reg, items_[k]);

    // Greedy filling: a word goes to the next line when it does not fit; a word wider than a whole
    // line is cut between clusters.
    std::vector<std::pair<int, int>> ranges;
    const bool wrap = p.wordWrap;
    const double limit = std::max(0.0, p.wrapWidth);
    int lineStart = pb;
    double x = 0;
    int s = pb;
    // Takes one word at a time together with its trailing spaces, but only core, the width without
    // them, has to fit. At x = 70 with a limit of 100, a word of 28 plus a space of 5 stays on the
    // line and x becomes 103.
    while (s < pe) {
        int e = s + 1;
        while (e < pe && !(breakAt_[e] || text_[e - 1] == '\t')) ++e;
        double w = 0, ws = 0;
        for (int c = s; c < e; ++c) w += adv_[c];
        for (int c = e; c > s && isSpace(text_[c - 1]); --c) ws += adv_[c - 1];
        double core = w - ws;
        // The test s > lineStart keeps a line's first word from being moved, which would leave an
        // empty line behind.
        if (wrap && s > lineStart && x + core > limit + kEps) {
            ranges.emplace_back(lineStart, s);
            lineStart = s;
            x = 0;
        }
        // Also reached right after the move above, so a word too wide even for its new line is cut
        // here.
        if (wrap && s == lineStart && core > limit + kEps) {
            double cx = 0;
            for (int c = s; c < e; ++c) {
                // The test c > lineStart leaves at least one character on each line, even at limit
                // 0. With a limit of 50 and characters 20 wide, the third would reach 60 and so
                // starts a new line. A space does not start one; it hangs past the limit.
                if (c > lineStart && !isSpace(text_[c]) && clusterAt_[c] && cx + adv_[c] > limit + kEps) {
                    ranges.emplace_back(lineStart, c);
                    lineStart = c;
                    cx = 0;
                }
                cx += adv_[c];
            }
            // The rest of the cut word begins a line that later words can still join.
            x = cx;
        } else {
            x += w;
        }
        s = e;
    }
    ranges.emplace_back(lineStart, pe);
    // The ranges meet without gaps, so each character of the paragraph falls in exactly one line.
    for (size_t k = 0; k < ranges.size(); ++k) {
        bool last = k + 1 == ranges.size();
        addLine(reg, ranges[k].first, ranges[k].second, last ? after : ranges[k].second, rtl, paraFmt, y);
    }
}

// Levels by the Unicode bidirectional algorithm for the paragraph.
void TextLayout::resolveLevels(int pb, int pe, bool& rtl) {
    std::vector<uint8_t> lv;
    bidiLevels(std::u32string_view(text_).substr(pb, pe - pb), lv, rtl);
    std::copy(lv.begin(), lv.end(), level_.begin() + pb);
}

// Runs left to right, since a character may inherit script and face from the one before it in the
// paragraph. Faces are settled in this first pass; the second pass changes scripts only.
void TextLayout::chooseFonts(FontRegistry& reg, int pb, int pe) {
    for (int i = pb; i < pe; ++i) {
        char32_t cp = text_[i];
        const auto& chain = chainOf(reg, fmtOf_[i]);
        Script sc = scriptOf(cp);
        bool weak = sc == Script::Common || sc == Script::Inherited || isMark(cp) || isIgnorable(cp);
        // script_[i - 1] is already settled here, so a whole stretch of common characters carries
        // on the script of the last letter.
        if (sc == Script::Common || sc == Script::Inherited) sc = i > pb ? script_[i - 1] : Script::Common;
        script_[i] = sc;
        // Marks, spaces and punctuation stay in the font of the character before them when it has
        // them, so a word is not split between fonts.
        if (weak && i > pb && fmtOf_[i - 1] == fmtOf_[i] && face_[i - 1].file >= 0 &&
            (isIgnorable(cp) || cp == '\t' || reg.provides(face_[i - 1], cp))) {
            face_[i] = face_[i - 1];
            continue;
        }
        FontRegistry::Face chosen;
        for (const auto& face : chain) {
            if (reg.provides(face, cp)) {
                chosen = face;
                break;
            }
        }
        // No face has the character. Ignorables, tabs and spaces are not counted as missing,
        // having no glyph to show. The first usable face is taken all the same, so that the
        // character can still be measured.
        if (chosen.file < 0) {
            if (!isIgnorable(cp) && cp != '\t' && !isSpace(cp)) ++missingGlyphs_;
            for (const auto& face : chain) {
                if (reg.usable(face)) {
                    chosen = face;
                    break;
                }
            }
        }
        face_[i] = chosen;
    }
    // Leading neutrals take the script of the first letter after them.
    Script next = Script::Common;
    // Going backwards, next holds the script of the nearest letter to the right. Only characters
    // still Common, those with no letter before them, change: in "(1) abc" the first four take the
    // script of the a. In a paragraph without letters they stay Common.
    for (int i = pe - 1; i >= pb; --i) {
        Script own = scriptOf(text_[i]);
        if (own != Script::Common && own != Script::Inherited)
            next = script_[i];
        else if (script_[i] == Script::Common)
            script_[i] = next;
    }
}

// Looks a format's chain up on first use. The result depends on cjk_ and points at the registry's
// own vector, which is why build empties chains_ each time.
const std::vector<FontRegistry::Face>& TextLayout::chainOf(FontRegistry& reg, uint32_t fmt) {
    if (chains_.size() != formats_.size()) chains_.assign(formats_.size(), nullptr);
    if (!chains_[fmt]) {
        const ResolvedFormat& f = formats_[fmt];
        chains_[fmt] = &reg.chain(f.font, f.bold, f.italic, cjk_);
    }
    return *chains_[fmt];
}

// Fills adv_ for one item, piece by piece. Widths are measured at the whole size px and brought
// back to f.size by k; letter spacing is added after that, so it is not scaled.
void TextLayout::measureItem(FontRegistry& reg, const Item& it) {
    const ResolvedFormat& f = formats_[it.fmt];
    const int px = pixelSize(f.size);
    const double k = f.size / px;
    const bool rtl = (it.level & 1) != 0;
    const bool noFont = !reg.usable(it.face);
    int s = it.begin;
    while (s < it.end) {
        int e = pieceEnd(s, it.end);
        // Without a font, a character gets an estimated 0.55 of the size, 11 at size 20, so the
        // text still wraps and has boxes.
        if (noFont) {
            for (int c = s; c < e; ++c) {
                bool zero = isIgnorable(text_[c]) || isMark(text_[c]);
                adv_[c] = zero ? 0 : 0.55 * f.size + f.letterSpacing;
            }
        } else if (e == s + 1 && text_[s] == '\t') {
            // A tab has a fixed width of four spaces and does not jump to a tab stop; runText
            // writes the same number of spaces.
            adv_[s] = kTabSpaces * reg.measure(it.face, px, it.script, false, " ") * k + f.letterSpacing;
        } else {
            // The word and its trailing spaces are shaped apart from each other as well as together:
            // a line that ends at this word is drawn without the spaces, and its width must be
            // what that drawing covers, not a share of the spaced word's rounded width.
            int t = e;
            while (t > s && isSpace(text_[t - 1])) --t;
            // If the word alone measures 30 and with its space 34, the word's characters share 30
            // and the space gets 4. Both calls work in pixels of px, so scaling by k has to wait
            // until after them.
            double core = t > s ? shareWidth(reg, it, px, rtl, s, t, s, 0) : 0;
            if (t < e) shareWidth(reg, it, px, rtl, s, e, t, core);
            for (int c = s; c < e; ++c) {
                if (!isIgnorable(text_[c])) adv_[c] = adv_[c] * k + f.letterSpacing;
            }
        }
        s = e;
    }
}

// Ends a piece at a break opportunity or beside a tab, so a tab is a piece by itself and "ab\tcd"
// gives three. measureItem and render share this function, so that text without letter spacing is
// drawn in the pieces it was measured in.
int TextLayout::pieceEnd(int s, int end) const {
    int e = s + 1;
    while (e < end && !(breakAt_[e] || text_[e - 1] == '\t' || text_[e] == '\t')) ++e;
    return e;
}

// Shapes [s, e) and shares its width, less what [s, from) already took (`known`), among the
// characters [from, e) in proportion to their own advances. Widths are in pixels of px.
double TextLayout::shareWidth(FontRegistry& reg, const Item& it, int px, bool rtl, int s, int e, int from,
                              double known) {
    // Leaves out ignorables just as runText does, so that the measured string matches the drawn
    // one.
    std::string utf8;
    for (int c = s; c < e; ++c) {
        if (!isIgnorable(text_[c])) appendUtf8(utf8, text_[c]);
    }
    // Shaping decides the width (ligatures, joined forms, kerning).
    double w = std::max(0.0, reg.measure(it.face, px, it.script, rtl, utf8) - known);
    double sum = 0;
    int visible = 0;
    for (int c = from; c < e; ++c) {
        if (isIgnorable(text_[c])) {
            // Marks an ignorable for the loop below. Zero would not do as a mark, because a
            // visible character can have an advance of zero.
            adv_[c] = -1;
            continue;
        }
        adv_[c] = reg.advance(it.face, px, text_[c]);
        sum += adv_[c];
        ++visible;
    }
    for (int c = from; c < e; ++c) {
        if (adv_[c] < 0) {
            adv_[c] = 0;
            continue;
        }
        // Own advances of 12 and 6 in a shaped width of 15 become 10 and 5. If the advances add up
        // to zero, the width is split evenly, which also avoids dividing by zero.
        double share = sum > 0 ? adv_[c] / sum : (visible ? 1.0 / visible : 0);
        adv_[c] = w * share;
    }
    return w;
}

// Appends one line holding [b, e); end also covers line break characters after it. Calls must come
// in text order, because itemCursor_ only moves forward. Runs stop at t, before the trailing
// spaces, so line.width leaves those out.
void TextLayout::addLine(FontRegistry& reg, int b, int e, int end, bool paraRtl, int paraFmt, double& y) {
    LayoutLine line;
    line.begin = b;
    line.end = end;
    line.rtl = paraRtl;
    const int lineIndex = static_cast<int>(lines_.size());
    int t = e;
    while (t > b && isSpace(text_[t - 1])) --t;

    std::vector<LayoutRun> runs;
    // Lines come in text order, so the items before this line are done with.
    while (itemCursor_ < items_.size() && items_[itemCursor_].end <= b) ++itemCursor_;
    // An item can span several lines, so it is clipped to this one and stays at the cursor until a
    // line starts at or past its end.
    for (size_t k = itemCursor_; k < items_.size() && items_[k].begin < t; ++k) {
        const Item& it = items_[k];
        int rb = std::max(it.begin, b), re = std::min(it.end, t);
        if (rb >= re) continue;
        LayoutRun r;
        r.begin = rb;
        r.end = re;
        r.fmt = static_cast<int>(it.fmt);
        r.face = it.face;
        r.script = it.script;
        r.level = it.level;
        r.rtl = (it.level & 1) != 0;
        for (int c = rb; c < re; ++c) r.width += adv_[c];
        runs.push_back(r);
    }
    // Visual order: from the highest level down to the lowest odd one, reverse every stretch of runs
    // at that level or above.
    int maxLevel = 0, minOdd = 255;
    for (auto& r : runs) {
        maxLevel = std::max(maxLevel, r.level);
        if (r.level & 1) minOdd = std::min(minOdd, r.level);
    }
    // With runs A, B, C at levels 0, 1, 2, the pass for 2 turns C alone and the pass for 1 turns B
    // C, giving A C B. Without an odd level minOdd stays 255 and nothing moves.
    for (int lv = maxLevel; lv >= minOdd && lv > 0; --lv) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < lv) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= lv) ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }
    double cursor = 0;
    for (auto& r : runs) {
        r.x = cursor;
        // An rtl run is filled from its right edge: at x = 10 with three characters 10 wide, they
        // land at 30, 20 and 10.
        double cx = r.rtl ? r.x + r.width : r.x;
        for (int c = r.begin; c < r.end; ++c) {
            Box& bx = boxes_[c];
            bx.width = adv_[c];
            bx.x = r.rtl ? cx - adv_[c] : cx;
            cx += r.rtl ? -adv_[c] : adv_[c];
            bx.line = lineIndex;
            bx.visible = true;
        }
        cursor += r.width;
    }
    line.width = cursor;
    double tail = cursor;
    // Trailing spaces get boxes beyond line.width, so they can be found by position yet do not
    // shift centred or right-aligned text.
    for (int c = t; c < e; ++c) {
        boxes_[c] = {tail, adv_[c], lineIndex, true};
        tail += adv_[c];
    }
    // Line break characters know their line but are not visible: lineOfChar answers for them,
    // while charBox gives nothing.
    for (int c = e; c < end && c < static_cast<int>(boxes_.size()); ++c)
        boxes_[c] = {tail, 0, lineIndex, false};

    // The largest ascent and the largest descent are taken separately, because runs of different
    // sizes share one baseline.
    for (auto& r : runs) {
        const ResolvedFormat& f = formats_[r.fmt];
        const int px = pixelSize(f.size);
        const double k = f.size / px;
        auto m = reg.metrics(r.face, px);
        line.ascent = std::max(line.ascent, m.ascent * k);
        line.descent = std::max(line.descent, m.descent * k);
    }
    if (runs.empty()) {
        // An empty line (or one of spaces) is as tall as its format's own font.
        int fi = b < static_cast<int>(fmtOf_.size()) ? static_cast<int>(fmtOf_[b]) : paraFmt;
        const ResolvedFormat& f = formats_[fi];
        const int px = pixelSize(f.size);
        const auto& chain = chainOf(reg, static_cast<uint32_t>(fi));
        FontRegistry::Face face;
        for (const auto& c : chain) {
            if (reg.usable(c)) {
                face = c;
                break;
            }
        }
        auto m = reg.metrics(face, px);
        line.ascent = m.ascent * f.size / px;
        line.descent = m.descent * f.size / px;
    }
    // Taken from the paragraph's format and not the line's own, so it is the same for all lines of
    // the paragraph. A negative value pulls the next line up.
    line.leading = formats_[paraFmt].leading;
    line.y = y;
    line.runs = std::move(runs);
    y += line.ascent + line.descent + line.leading;
    lines_.push_back(std::move(line));
}

// The box is in layout units, before render's scale and offset, and as tall as the whole line,
// whatever the character's own size.
std::optional<Rect> TextLayout::charBox(int i) const {
    if (i < 0 || i >= static_cast<int>(boxes_.size())) return std::nullopt;
    const Box& b = boxes_[i];
    if (!b.visible || b.line < 0) return std::nullopt;
    const LayoutLine& l = lines_[b.line];
    return Rect{l.x + b.x, l.y, b.width, l.height()};
}

int TextLayout::lineOfChar(int i) const {
    if (i < 0 || i >= static_cast<int>(boxes_.size())) return -1;
    return boxes_[i].line;
}

// A line also owns the leading below it: at y = 0 with height 16 and leading 4, it takes 0 up to
// but not including 20. The result is -1 when no line covers y.
int TextLayout::lineAtY(double y) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const LayoutLine& l = lines_[i];
        if (y >= l.y && y < l.y + l.height() + l.leading) return static_cast<int>(i);
    }
    return -1;
}

// Tests the characters one after another, because boxes are stored in text order and mixed
// directions put them out of order in x. Characters of zero width are not hit.
int TextLayout::charAtPoint(double x, double y) const {
    int li = lineAtY(y);
    if (li < 0) return -1;
    const LayoutLine& l = lines_[li];
    for (int c = l.begin; c < l.end && c < static_cast<int>(boxes_.size()); ++c) {
        const Box& b = boxes_[c];
        if (b.visible && b.width > 0 && x >= l.x + b.x && x < l.x + b.x + b.width) return c;
    }
    return -1;
}

std::string TextLayout::runText(const LayoutRun& r) const {
    std::string s;
    for (int c = r.begin; c < r.end; ++c) {
        char32_t cp = text_[c];
        if (cp == '\t') {
            s.append(kTabSpaces, ' ');
        } else if (!isIgnorable(cp)) {
            appendUtf8(s, cp);
        }
    }
    return s;
}

namespace {
// Blends a w × h picture whose pixel (x, y) is at(x, y) (ARGB) over dst with its top left at dx, dy.
template <typename At>
void blendPixelsOver(int w, int h, const At& at, SDL_Surface* dst, int dx, int dy) {
    // Clips the picture to dst: with dx = -3, drawing starts at column 0 of dst with column 3 of
    // the picture.
    int x0 = std::max(0, dx), y0 = std::max(0, dy);
    int x1 = std::min(dst->w, dx + w), y1 = std::min(dst->h, dy + h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) {
        uint32_t* dp = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
        for (int x = x0; x < x1; ++x) {
            uint32_t s = at(x - dx, y - dy);
            uint32_t sa = s >> 24;
            // Besides saving work, this keeps oa, the divisor below, above zero.
            if (sa == 0) continue;
            uint32_t d = dp[x];
            uint32_t da = d >> 24;
            // Nothing shows through an opaque source, and an empty destination has no colour to
            // mix in, so the source pixel is taken as it is.
            if (sa == 255 || da == 0) {
                dp[x] = s;
                continue;
            }
            // Straight alpha "over": colours weighted by their share of the result.
            uint32_t oa = sa + da * (255 - sa) / 255;
            auto ch = [&](int shift) {
                uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                return (sc * sa + dc * da * (255 - sa) / 255) / oa;
            };
            dp[x] = (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
    }
}
}  // namespace

// Both surfaces must hold 32-bit ARGB pixels, since they are read as uint32_t. Rows are stepped by
// pitch because they can be longer than their pixels.
void blendOver(const SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
    if (!src || !dst) return;
    blendPixelsOver(
        src->w, src->h,
        [src](int x, int y) {
            return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                     y * src->pitch)[x];
        },
        dst, dx, dy);
}

// A picture without an ARGB surface has only alpha rows and one colour, so its pixels are put
// together from the two while blending.
void blendOver(const TextPicture& src, SDL_Surface* dst, int dx, int dy) {
    if (!src || !dst) return;
    if (const SDL_Surface* argb = src.argb()) return blendOver(argb, dst, dx, dy);
    const uint32_t rgb = src.colour() & 0xFFFFFFu;
    blendPixelsOver(
        src.width(), src.height(),
        [&src, rgb](int x, int y) { return uint32_t(src.alphaRow(y)[x]) << 24 | rgb; }, dst, dx, dy);
}

// Goes through a temporary surface so that the fill is blended and clipped like a picture. A width
// or height below 1 is drawn as 1.
void fillOver(SDL_Surface* dst, const SDL_Rect& r, uint32_t argb) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(1, r.w), std::max(1, r.h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_FillRect(s, nullptr, argb);
    blendOver(s, dst, r.x, r.y);
    SDL_FreeSurface(s);
}

// Draws one layout at any positive scale: fonts are opened at the scaled size, and positions are
// multiplied by scale and then rounded to pixels. Other formats than ARGB8888 are refused because
// the blending reads and writes that layout directly.
void TextLayout::render(FontRegistry& reg, SDL_Surface* dst, double scale, double ox, double oy) const {
    if (!dst || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || scale <= 0) return;
    if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
    for (const LayoutLine& l : lines_) {
        double h = l.height();
        double top = oy + l.y * scale, bottom = oy + (l.y + h) * scale;
        // Neighbouring lines are drawn too, so ink that reaches past a line's box is not cut.
        if (bottom + h * scale < 0 || top - h * scale > dst->h) continue;
        double baseline = oy + (l.y + l.ascent) * scale;
        for (const LayoutRun& r : l.runs) {
            const ResolvedFormat& f = formats_[r.fmt];
            const int px = pixelSize(f.size * scale);
            double x0 = ox + (l.x + r.x) * scale;
            double w = r.width * scale;
            // Asked for before the pieces are drawn, so that a run without a font is skipped
            // altogether, underline included.
            TTF_Font* font = reg.font(r.face, px);
            if (!font) continue;
            SDL_Color col{static_cast<Uint8>(f.color >> 16), static_cast<Uint8>(f.color >> 8),
                          static_cast<Uint8>(f.color), 255};
            SDL_Color oc{static_cast<Uint8>(f.outlineColor >> 16), static_cast<Uint8>(f.outlineColor >> 8),
                         static_cast<Uint8>(f.outlineColor), 255};
            // A set outline does not round away: 0.3 at scale 1 still gives 1 pixel.
            const int o =
                f.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(f.outlineWidth * scale))) : 0;
            // Rounded once for the run, so that all its pieces sit on the same pixel row.
            int baseY = static_cast<int>(std::lround(baseline));
            // Every piece is drawn on its own at the place the layout gave it. Drawing the run in
            // one go would shape and round it differently from the pieces it was measured in, and
            // a full line would then run past its box. Letter spacing sets each character apart.
            for (int pb = r.begin; pb < r.end;) {
                int pe = pieceEnd(pb, r.end);
                if (f.letterSpacing != 0) {
                    // Goes on to the next cluster start, so a letter and the marks on it are still
                    // drawn together.
                    pe = pb + 1;
                    while (pe < r.end && !clusterAt_[pe]) ++pe;
                }
                LayoutRun piece = r;
                piece.begin = pb;
                piece.end = pe;
                std::string s = runText(piece);
                // In an rtl run the boxes go leftwards, so the piece's extent is the smallest left
                // and the largest right edge of its characters.
                double left = boxes_[pb].x, right = boxes_[pb].x + boxes_[pb].width;
                for (int c = pb + 1; c < pe; ++c) {
                    left = std::min(left, boxes_[c].x);
                    right = std::max(right, boxes_[c].x + boxes_[c].width);
                }
                pb = pe;
                // Tabs have become spaces by now. A blank piece has no ink to draw, and the
                // underline below covers its place anyway.
                bool blank = std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
                if (s.empty() || blank) continue;
                // Looked up again each time: opening the outlined font may close the plain one.
                font = reg.font(r.face, px);
                if (!font) break;
                const int gtop = baseY - reg.ascent(font);
                TextPicture glyphs = reg.drawPicture(r.face, px, 0, r.script, r.rtl, s, col);
                if (!glyphs) continue;
                double pl = ox + (l.x + left) * scale, pr = ox + (l.x + right) * scale;
                // The drawn picture's width can differ from the laid-out one, so an rtl piece is
                // held at its right edge, where its text starts.
                int gl = static_cast<int>(std::lround(r.rtl ? pr - glyphs.width() : pl));
                // The outline goes first so that the glyphs cover its inner part. It is moved up
                // and left by o to allow for the border around the glyphs.
                if (o > 0) {
                    if (TextPicture os = reg.drawPicture(r.face, px, o, r.script, r.rtl, s, oc))
                        blendOver(os, dst, gl - o, gtop - o);
                }
                blendOver(glyphs, dst, gl, gtop);
            }
            // One bar for the whole run leaves no gaps between pieces. At px = 28 it is 2 pixels
            // thick and starts 2 below the baseline.
            if (f.underline && w > 0) {
                int thick = std::max(1, static_cast<int>(std::lround(px / 14.0)));
                int uy = baseY + std::max(1, static_cast<int>(std::lround(px * 0.08)));
                SDL_Rect ur{static_cast<int>(std::lround(x0)), uy,
                            std::max(1, static_cast<int>(std::lround(w))), thick};
                fillOver(dst, ur, 0xFF000000u | f.color);
            }
        }
    }
    if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
}

}  // namespace engine
