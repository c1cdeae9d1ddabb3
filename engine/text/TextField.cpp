/*
 * Holds text as code points beside a parallel array of format indices, and turns both into a
 * layout built on demand and a picture cut into bands of rows. A change of content marks the
 * layout stale, raises version_ and refits an auto-sized box, while a change of border or
 * background only raises version_. Drawing rounds the output scale to a bucket, rebuilds the band
 * list when version or bucket differ from those it was made for, and rasterizes a band when it is
 * first seen or prepared ahead. A click on a link's characters sends a TextEvent and then, for
 * ordinary addresses, asks the run to open it.
 */
#include "engine/text/TextField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/display/RenderContext.h"
#include "engine/events/Event.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/HtmlText.h"
#include "engine/text/TextEvent.h"
#include "engine/text/Unicode.h"

namespace engine {

namespace {

uint64_t& totalRasters() {
    static uint64_t n = 0;
    return n;
}

// A band of the picture is at most this many rows, so a long text is neither one huge texture nor
// drawn where nobody sees it.
constexpr int kMaxBandRows = 1024;
constexpr int kMaxRasterWidth = 4096;
constexpr int kMaxRows = 1 << 20;
constexpr size_t kMaxFormats = 64;

bool startsWithEvent(const std::string& url) {
    if (url.size() < 6) return false;
    std::string head = url.substr(0, 6);
    // The case of the prefix does not matter: "Event:go" counts too. Taking unsigned char keeps
    // bytes above 127 from reaching tolower as negative numbers, which is undefined.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "event:";
}

}  // namespace

RunValue<std::function<void(const std::string&, const std::string&)>> TextField::openUrl;

uint64_t TextField::totalRasterizations() { return totalRasters(); }

TextField::TextField() {
    formatIndex(resolvedDefault_);
    // The listener lives in this object's own listener table, so it cannot outlive the field.
    addEventListener(MouseEvent::CLICK, ListenerId(this, "engine.TextField.link"),
                     [this](Event& e) { onClick(e); });
}

TextField::~TextField() = default;

// Equal formats share one index. The new id is the table's size before the push, which is the slot
// the format then lands in. Indices hold only until compactFormats or resetFormats renumbers the
// table.
uint32_t TextField::formatIndex(const ResolvedFormat& f) {
    auto [it, added] = formatIds_.emplace(formatKey(f), static_cast<uint32_t>(formats_.size()));
    if (added) formats_.push_back(f);
    return it->second;
}

// Repeated format changes (fitting a text tries many sizes) would otherwise pile up formats.
void TextField::compactFormats() {
    if (formats_.size() <= kMaxFormats) return;
    std::vector<ResolvedFormat> kept;
    std::vector<int> remap(formats_.size(), -1);
    // Formats in use are renumbered by first appearance: fmtOf_ {5, 5, 2} becomes {0, 0, 1}, with
    // old format 5 in slot 0 and old format 2 in slot 1. Formats no character uses are dropped.
    for (auto& f : fmtOf_) {
        if (remap[f] < 0) {
            remap[f] = static_cast<int>(kept.size());
            kept.push_back(formats_[f]);
        }
        f = static_cast<uint32_t>(remap[f]);
    }
    if (kept.empty()) kept.push_back(resolvedDefault_);
    formats_ = std::move(kept);
    formatIds_.clear();
    for (size_t i = 0; i < formats_.size(); ++i)
        formatIds_.emplace(formatKey(formats_[i]), static_cast<uint32_t>(i));
}

// The layout stays valid, since borders and backgrounds move no glyphs; the raised version makes
// the bands be built again at the next drawing.
void TextField::visualChanged() { ++version_; }

void TextField::contentChanged() {
    layoutValid_ = false;
    ++version_;
    // Compaction renumbers fmtOf_, so it runs before applyAutoSize, which may build the layout
    // from those indices.
    compactFormats();
    applyAutoSize();
}

std::string TextField::text() const { return unicode::encodeUtf8(text_); }

void TextField::resetFormats() {
    formats_.clear();
    formatIds_.clear();
    formatIndex(resolvedDefault_);
}

void TextField::setText(const std::string& utf8) {
    text_ = unicode::decodeUtf8(utf8);
    resetFormats();
    uint32_t f = formatIndex(resolvedDefault_);
    fmtOf_.assign(text_.size(), f);
    contentChanged();
}

void TextField::appendText(const std::string& utf8) { replaceText(length(), length(), utf8); }

void TextField::replaceText(int b, int e, const std::string& utf8) {
    b = std::clamp(b, 0, length());
    // The end is clamped to no less than the start, so a reversed range inserts without removing:
    // in ten characters, (5, 2) becomes (5, 5).
    e = std::clamp(e, b, length());
    std::u32string add = unicode::decodeUtf8(utf8);
    uint32_t f = formatIndex(resolvedDefault_);
    text_.replace(b, e - b, add);
    // The same edit is made to fmtOf_ as to text_; the two must keep equal lengths, because every
    // lookup of a character's format relies on it.
    fmtOf_.erase(fmtOf_.begin() + b, fmtOf_.begin() + e);
    fmtOf_.insert(fmtOf_.begin() + b, add.size(), f);
    contentChanged();
}

std::string TextField::htmlText() const { return toHtmlText(text_, fmtOf_, formats_); }

void TextField::setHtmlText(const std::string& html) {
    HtmlContent c = parseHtmlText(html, resolvedDefault_, condenseWhite_);
    text_ = std::move(c.text);
    resetFormats();
    // Translates the parser's format indices into this field's. Parsed formats that come out equal
    // over the default format end up sharing one index.
    std::vector<uint32_t> map(c.formats.size());
    for (size_t i = 0; i < c.formats.size(); ++i)
        map[i] = formatIndex(c.formats[i].resolvedOver(resolvedDefault_));
    fmtOf_.resize(text_.size());
    for (size_t i = 0; i < text_.size(); ++i) fmtOf_[i] = map[c.fmtOf[i]];
    contentChanged();
}

void TextField::setDefaultTextFormat(const TextFormat& f) {
    defaultFormat_ = f;
    // Resolved over a fresh format, not over the previous default, so a field that f leaves unset
    // does not keep its earlier value. Characters already in the text keep their formats.
    resolvedDefault_ = f.resolvedOver(ResolvedFormat{});
    // An empty field's line takes the default format's height.
    if (text_.empty()) contentChanged();
}

// With ten characters, (-1, -1) gives [0, 10), (3, -1) gives [3, 4), (8, 20) gives [8, 10) and (6,
// 2) gives the empty [6, 6).
void TextField::normalizeRange(int& b, int& e) const {
    const int n = length();
    if (b < 0 && e < 0) {
        b = 0;
        e = n;
    } else if (e < 0) {
        e = b + 1;
    }
    b = std::clamp(b, 0, n);
    e = std::clamp(e, b, n);
}

void TextField::setTextFormat(const TextFormat& f, int b, int e) {
    normalizeRange(b, e);
    if (b >= e) return;
    TextFormat chars = f;
    // Alignment and leading are taken out of the character pass, so they are not set on part of a
    // paragraph; the second pass applies them to whole ones.
    chars.align.reset();
    chars.leading.reset();
    // Remembers the new index for each old one, so a format shared by many characters is resolved
    // and looked up once.
    std::vector<int> memo(formats_.size(), -1);
    for (int i = b; i < e; ++i) {
        uint32_t old = fmtOf_[i];
        if (old < memo.size() && memo[old] >= 0) {
            fmtOf_[i] = static_cast<uint32_t>(memo[old]);
            continue;
        }
        uint32_t nf = formatIndex(chars.resolvedOver(formats_[old]));
        if (old < memo.size()) memo[old] = static_cast<int>(nf);
        fmtOf_[i] = nf;
    }
    if (f.align || f.leading) {
        TextFormat para;
        para.align = f.align;
        para.leading = f.leading;
        // Widened to the paragraph's ends, leaving out the line break itself: in "ab\ncd" the
        // range [4, 5) grows to [3, 5), and [0, 1) grows to [0, 2).
        int pb = b, pe = e;
        while (pb > 0 && !unicode::isLineBreak(text_[pb - 1])) --pb;
        while (pe < length() && !unicode::isLineBreak(text_[pe])) ++pe;
        // Sized anew because the character pass may have added formats, and fmtOf_ can now point
        // at them.
        std::vector<int> paraMemo(formats_.size(), -1);
        for (int i = pb; i < pe; ++i) {
            uint32_t old = fmtOf_[i];
            if (old < paraMemo.size() && paraMemo[old] >= 0) {
                fmtOf_[i] = static_cast<uint32_t>(paraMemo[old]);
                continue;
            }
            uint32_t nf = formatIndex(para.resolvedOver(formats_[old]));
            if (old < paraMemo.size()) paraMemo[old] = static_cast<int>(nf);
            fmtOf_[i] = nf;
        }
    }
    contentChanged();
}

TextFormat TextField::getTextFormat(int b, int e) const {
    normalizeRange(b, e);
    if (b >= e) {
        // An empty range at the end of the text reports the last character's format; any other
        // empty range reports the default.
        if (b > 0 && b == length()) return TextFormat::from(formats_[fmtOf_[b - 1]]);
        return TextFormat::from(resolvedDefault_);
    }
    TextFormat r = TextFormat::from(formats_[fmtOf_[b]]);
    uint32_t last = fmtOf_[b];
    for (int i = b + 1; i < e; ++i) {
        // Only a change of index needs another intersect, so long runs of one format cost a single
        // comparison per character.
        if (fmtOf_[i] == last) continue;
        last = fmtOf_[i];
        r.intersect(TextFormat::from(formats_[last]));
    }
    return r;
}

void TextField::setLinkFormat(const TextFormat& f) {
    linkFormat_ = f;
    // A link style can change the size of glyphs as well as their colour, so the text is laid out
    // again.
    contentChanged();
}

uint32_t TextField::textColor() const {
    return text_.empty() ? resolvedDefault_.color : formats_[fmtOf_[0]].color;
}

void TextField::setTextColor(uint32_t rgb) {
    TextFormat c;
    c.color = rgb & 0xFFFFFF;
    // The defaults change before the text does, so characters added later take the colour too. On
    // an empty field setTextFormat returns early and only the defaults change.
    defaultFormat_.color = c.color;
    resolvedDefault_.color = *c.color;
    setTextFormat(c);
}

void TextField::setBoxSize(double w, double h) {
    // NaN, infinite and negative sizes become 0, which bucketFor treats as nothing to draw.
    w = std::isfinite(w) ? std::max(0.0, w) : 0;
    h = std::isfinite(h) ? std::max(0.0, h) : 0;
    if (w == boxW_ && h == boxH_) return;
    bool widthChanged = w != boxW_;
    boxW_ = w;
    boxH_ = h;
    // Only the width affects wrapping and alignment, so a new height keeps the layout and costs
    // just a new picture.
    if (widthChanged) layoutValid_ = false;
    ++version_;
    if (widthChanged && wordWrap_) applyAutoSize();
}

void TextField::setWidth(double w) {
    // Turns a size in the parent's space into the box's own: 200 at scaleX 2 gives a box 100 wide.
    // A scale near zero counts as 1, which avoids dividing by it.
    double s = std::fabs(scaleX) > 1e-9 ? std::fabs(scaleX) : 1;
    setBoxSize(w / s, boxH_);
}

void TextField::setHeight(double h) {
    double s = std::fabs(scaleY) > 1e-9 ? std::fabs(scaleY) : 1;
    setBoxSize(boxW_, h / s);
}

void TextField::setWordWrap(bool on) {
    if (wordWrap_ == on) return;
    wordWrap_ = on;
    contentChanged();
}

void TextField::setAutoSize(TextFieldAutoSize a) {
    if (autoSize_ == a) return;
    autoSize_ = a;
    contentChanged();
}

void TextField::setBorder(bool on) {
    if (border_ != on) visualChanged();
    border_ = on;
}
void TextField::setBorderColor(uint32_t rgb) {
    borderColor_ = rgb & 0xFFFFFF;
    visualChanged();
}
void TextField::setBackground(bool on) {
    if (background_ != on) visualChanged();
    background_ = on;
}
void TextField::setBackgroundColor(uint32_t rgb) {
    backgroundColor_ = rgb & 0xFFFFFF;
    visualChanged();
}

void TextField::applyAutoSize() {
    if (autoSize_ == TextFieldAutoSize::None) return;
    const TextLayout& l = layout();
    double newW = wordWrap_ ? boxW_ : l.textWidth() + 2 * GUTTER;
    double newH = l.textHeight() + 2 * GUTTER;
    if (!wordWrap_) {
        // Moves x so the chosen edge or the centre stays put. A box of 100 shrinking to 60 has dw
        // 40: centred it moves by 20 * scaleX, right-aligned by 40 * scaleX.
        double dw = boxW_ - newW;
        if (autoSize_ == TextFieldAutoSize::Center)
            x += dw / 2 * scaleX;
        else if (autoSize_ == TextFieldAutoSize::Right)
            x += dw * scaleX;
    }
    if (newW != boxW_ || newH != boxH_) ++version_;
    // The layout does not depend on the box here: without wrapping lines align within the text.
    boxW_ = newW;
    boxH_ = newH;
}

const TextLayout& TextField::layout() const {
    if (layoutValid_) return layout_;
    // The link style goes into a copy with the same order, so the indices in fmtOf_ fit it without
    // change.
    std::vector<ResolvedFormat> shown = formats_;
    if (!linkFormat_.empty()) {
        for (auto& f : shown) {
            if (!f.url.empty()) f = linkFormat_.resolvedOver(f);
        }
    }
    int emptyFmt = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
        // Compared in formats_, since the link style may have altered the copy. If the default is
        // absent it is appended, which shifts no existing index.
        if (formats_[i] == resolvedDefault_) emptyFmt = static_cast<int>(i);
    }
    if (emptyFmt < 0) {
        shown.push_back(resolvedDefault_);
        emptyFmt = static_cast<int>(shown.size() - 1);
    }
    TextLayout::Params p;
    p.wordWrap = wordWrap_;
    p.wrapWidth = std::max(0.0, boxW_ - 2 * GUTTER);
    bool fitsText = autoSize_ != TextFieldAutoSize::None && !wordWrap_;
    // When the box takes its width from the text there is no width to align in yet, so -1 is
    // passed. Otherwise a box of 100 wraps and aligns within 96.
    p.alignWidth = fitsText ? -1 : p.wrapWidth;
    p.emptyFormat = emptyFmt;
    layout_.build(run().fonts(), text_, fmtOf_, shown, p);
    layoutValid_ = true;
    return layout_;
}

double TextField::textWidth() const { return layout().textWidth(); }
double TextField::textHeight() const { return layout().textHeight(); }
int TextField::numLines() const { return static_cast<int>(layout().lines().size()); }
int TextField::missingGlyphs() const { return layout().missingGlyphs(); }

std::string TextField::getLineText(int i) const {
    const auto& lines = layout().lines();
    if (i < 0 || i >= static_cast<int>(lines.size())) return {};
    int b = lines[i].begin, e = lines[i].end;
    while (e > b && unicode::isLineBreak(text_[e - 1])) --e;
    return unicode::encodeUtf8(std::u32string_view(text_).substr(b, e - b));
}

int TextField::getLineOffset(int i) const {
    const auto& lines = layout().lines();
    if (i < 0 || i >= static_cast<int>(lines.size())) return -1;
    return lines[i].begin;
}

int TextField::getLineLength(int i) const {
    const auto& lines = layout().lines();
    if (i < 0 || i >= static_cast<int>(lines.size())) return -1;
    return lines[i].end - lines[i].begin;
}

TextLineMetrics TextField::getLineMetrics(int i) const {
    const auto& lines = layout().lines();
    TextLineMetrics m;
    if (i < 0 || i >= static_cast<int>(lines.size())) return m;
    const LayoutLine& l = lines[i];
    m.x = l.x + GUTTER;
    m.width = l.width;
    m.ascent = l.ascent;
    m.descent = l.descent;
    m.leading = l.leading;
    m.height = l.ascent + l.descent + l.leading;
    return m;
}

std::optional<Rect> TextField::getCharBoundaries(int i) const {
    auto r = layout().charBox(i);
    if (!r) return r;
    // The layout measures from the text's corner, so the gutter is added to results here and taken
    // off points before they are looked up.
    r->x += GUTTER;
    r->y += GUTTER;
    return r;
}

int TextField::getCharIndexAtPoint(double px, double py) const {
    return layout().charAtPoint(px - GUTTER, py - GUTTER);
}

int TextField::getLineIndexAtPoint(double px, double py) const { return layout().lineAtY(py - GUTTER); }

int TextField::getLineIndexOfChar(int i) const { return layout().lineOfChar(i); }

// The whole box is hit, not just the glyphs. Right and bottom edges are excluded, so a box of zero
// size is never hit.
bool TextField::hitSelf(double lx, double ly) const { return lx >= 0 && ly >= 0 && lx < boxW_ && ly < boxH_; }

void TextField::onClick(Event& e) {
    auto* me = dynamic_cast<MouseEvent*>(&e);
    if (!me || e.target != this) return;
    Point local = globalToLocal({me->stageX, me->stageY});
    int idx = getCharIndexAtPoint(local.x, local.y);
    if (idx < 0 || idx >= length()) return;
    const ResolvedFormat& f = formats_[fmtOf_[idx]];
    if (f.url.empty()) return;
    // Copies: a link handler may change or drop this field's text.
    std::string url = f.url, target = f.target;
    // "event:item" sends a link event with the text "item" and ends there; any other address is
    // sent whole and then goes on to the link-out check.
    bool isEvent = startsWithEvent(url);
    TextEvent link(TextEvent::LINK, isEvent ? url.substr(6) : url);
    dispatchEvent(link);
    if (isEvent) return;
    // The link leaves the app: it opens once the run's link-out check lets it (perhaps frames later,
    // so the action holds copies and never this field).
    run().linkOut([url, target] {
        if (auto& open = openUrl.get())
            open(url, target);
        else
            run().browser().open(url, target);
    });
}

void TextField::buildBands(double bucket) {
    // Pictures of the same size are drawn over again, so their textures are updated, not made anew.
    spare_.clear();
    for (auto& b : bands_) {
        if (b.raster) spare_.push_back(std::move(b.raster));
    }
    bands_.clear();
    // Records what the bands are made for; drawing and preparing compare these two values with the
    // current ones to decide whether to rebuild.
    bandsBucket_ = bucket;
    bandsVersion_ = version_;
    // Without a background or border, rows below the text hold nothing to draw.
    double shown = boxH_;
    if (!background_ && !border_) {
        const auto& lines = layout().lines();
        double lastLine = lines.empty() ? 0 : lines.back().height();
        shown = std::min(boxH_, 2 * GUTTER + layout().textHeight() + lastLine);
    }
    // The small subtraction absorbs rounding noise: a product of 110.00000000000001 gives 110 rows
    // and not 111. drawBand computes the width in the same way.
    const int totalRows = static_cast<int>(std::min(std::ceil(shown * bucket - 1e-9), double(kMaxRows)));
    if (totalRows <= 0) return;
    // Bands end between lines where they can, so no glyph is cut by a band's edge.
    std::vector<int> cuts;
    for (const auto& l : layout().lines())
        cuts.push_back(static_cast<int>(std::lround((GUTTER + l.y) * bucket)));
    int start = 0;
    while (start < totalRows) {
        int limit = std::min(totalRows, start + kMaxBandRows);
        int end = limit;
        if (limit < totalRows) {
            // With 3000 rows and lines starting at rows 1000 and 1030, the first band may reach
            // 1024 and so ends at 1000. A line taller than the limit offers no cut, and the band
            // then ends at the limit, so the loop always advances.
            int best = -1;
            for (int c : cuts) {
                if (c > start && c <= limit) best = c;
            }
            if (best > start) end = best;
        }
        bands_.push_back({start, end - start, nullptr, false});
        start = end;
    }
}

void TextField::drawBand(Band& b) {
    const int wpx = static_cast<int>(std::ceil(boxW_ * bandsBucket_ - 1e-9));
    // Set before the raster exists, so a band whose raster cannot be created counts as done and is
    // not tried again until the bands are rebuilt; renderSelf skips it.
    b.drawn = true;
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        if ((*it)->width() == wpx && (*it)->height() == b.h) {
            b.raster = std::move(*it);
            spare_.erase(it);
            break;
        }
    }
    // A new picture starts transparent; one used before, or a background, is filled.
    const bool fresh = !b.raster;
    if (fresh) b.raster = Raster::create(wpx, b.h);
    if (!b.raster) return;
    SDL_Surface* s = b.raster->surface();
    if (!fresh || background_) SDL_FillRect(s, nullptr, background_ ? 0xFF000000u | backgroundColor_ : 0);
    // The text's origin moves up by the band's first row: at bucket 2, the band starting at row
    // 1000 draws the layout from y = 4 - 1000 = -996, and its surface shows just its own rows.
    layout().render(run().fonts(), s, bandsBucket_, GUTTER * bandsBucket_, GUTTER * bandsBucket_ - b.y0);
    if (border_) {
        // The border is about one field unit thick but at least one pixel: 2 pixels at bucket 2,
        // and still 1 at bucket 0.25, where rounding gives 0.
        int t = std::max(1, static_cast<int>(std::lround(bandsBucket_)));
        uint32_t c = 0xFF000000u | borderColor_;
        // The sides go on each band, but the top only on the one at row 0 and the bottom only on
        // one that reaches the box's last row. Otherwise lines would cross the field at band
        // edges.
        const double boxRows = std::ceil(boxH_ * bandsBucket_ - 1e-9);
        SDL_Rect left{0, 0, t, b.h}, right{wpx - t, 0, t, b.h};
        SDL_FillRect(s, &left, c);
        SDL_FillRect(s, &right, c);
        if (b.y0 == 0) {
            SDL_Rect top{0, 0, wpx, t};
            SDL_FillRect(s, &top, c);
        }
        if (b.y0 + b.h >= boxRows) {
            SDL_Rect bottom{0, b.h - t, wpx, t};
            SDL_FillRect(s, &bottom, c);
        }
    }
    b.raster->touch();
    ++rasterizations_;
    ++totalRasters();
}

double TextField::bucketFor(const Matrix& world) const {
    if (boxW_ <= 0 || boxH_ <= 0) return 0;
    double s = RenderContext::rasterScale(world);
    // Written as !(s > 0) so that NaN is caught along with zero and negative scales.
    if (!(s > 0) || !std::isfinite(s)) return 0;
    // Quarter-octave steps: small changes of scale reuse the picture.
    double bucket = std::pow(2.0, std::round(std::log2(s) * 4) / 4);
    bucket = std::clamp(bucket, 1.0 / 16, 16.0);
    // Comes after the clamp so the width limit wins: a box 1000 wide at bucket 16 drops to 4.096.
    if (boxW_ * bucket > kMaxRasterWidth) bucket = kMaxRasterWidth / boxW_;
    return bucket;
}

bool TextField::preparedFor(const Matrix& world) const {
    const double bucket = bucketFor(world);
    // With nothing to draw there is nothing to prepare, so callers waiting for true are not held
    // up.
    if (bucket <= 0) return true;
    if (bandsVersion_ != version_ || bandsBucket_ != bucket) return false;
    return std::all_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.drawn; });
}

bool TextField::prepareFor(const Matrix& world) {
    const double bucket = bucketFor(world);
    if (bucket <= 0) return true;
    if (bandsVersion_ != version_ || bandsBucket_ != bucket) buildBands(bucket);
    // One band a call spreads the work: a picture of three bands returns true on the third call.
    auto next = std::find_if(bands_.begin(), bands_.end(), [](const Band& b) { return !b.drawn; });
    if (next != bands_.end()) drawBand(*next);
    return std::all_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.drawn; });
}

void TextField::renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    const double bucket = bucketFor(world);
    if (bucket <= 0) return;
    if (bandsVersion_ != version_ || bandsBucket_ != bucket) buildBands(bucket);

    // The infinite limits stay when the output size is unknown, and then no band is skipped.
    double visTop = -std::numeric_limits<double>::infinity(),
           visBottom = std::numeric_limits<double>::infinity();
    int ow = 0, oh = 0;
    if (ctx.renderer && SDL_GetRendererOutputSize(ctx.renderer, &ow, &oh) == 0 && ow > 0 && oh > 0) {
        // The output's rectangle is taken back into the field's space, then scaled to picture rows
        // to compare with the bands.
        Rect seen = world.inverted().applyRect({0, 0, static_cast<double>(ow), static_cast<double>(oh)});
        visTop = seen.top() * bucket;
        visBottom = seen.bottom() * bucket;
    }
    for (Band& b : bands_) {
        // A band out of view is not even rasterized; it stays undrawn until a later drawing finds
        // it in view.
        if (b.y0 + b.h < visTop || b.y0 > visBottom) continue;
        if (!b.drawn) drawBand(b);
        if (!b.raster) continue;
        // Rows and pixels are divided by the bucket to get field units again, and world then
        // places them on the output.
        Rect dst{0, b.y0 / bucket, b.raster->width() / bucket, b.h / bucket};
        ctx.drawRaster(*b.raster, dst, world, ct);
    }
    // Old rasters still unclaimed after this drawing are let go, so they do not hold memory; bands
    // drawn later create their own.
    spare_.clear();
}

}  // namespace engine
