#pragma once
// Lays out formatted text: paragraphs, fonts from the fallback chain, bidirectional runs, word wrap,
// line metrics and the box of every character, in design units; and draws the result into a surface
// at any scale. Text fields build on it; it knows nothing of the display tree.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/TextFormat.h"
#include "engine/text/Unicode.h"

namespace engine {

struct LayoutRun {
    int begin = 0, end = 0;   // characters, in logical order
    double x = 0, width = 0;  // within the line
    int fmt = 0;              // index into the formats
    FontRegistry::Face face;  // file -1: no font could be opened; nothing is drawn
    unicode::Script script = unicode::Script::Common;
    bool rtl = false;
    int level = 0;
};

struct LayoutLine {
    int begin = 0, end = 0;  // characters of the line, with its trailing spaces and line break
    double x = 0;            // offset of the line from the alignment
    double y = 0;            // top of the line
    double width = 0;        // without trailing spaces
    double ascent = 0, descent = 0, leading = 0;
    bool rtl = false;             // direction of the paragraph
    std::vector<LayoutRun> runs;  // left to right on screen
    double height() const { return ascent + descent; }
};

class TextLayout {
public:
    struct Params {
        double wrapWidth = 0;  // width available to a line
        bool wordWrap = false;
        double alignWidth = -1;  // width that alignment works in; negative: the widest line
        int emptyFormat = 0;     // format of an empty text's line
    };

    // fmtOf holds one index into formats per character of text.
    void build(FontRegistry& reg, const std::u32string& text, const std::vector<uint32_t>& fmtOf,
               const std::vector<ResolvedFormat>& formats, const Params& p);

    const std::vector<LayoutLine>& lines() const { return lines_; }
    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }
    // Box of a character in layout space; none for a line break or an index out of range.
    std::optional<Rect> charBox(int i) const;
    int lineOfChar(int i) const;
    // Character whose box holds the point, or -1.
    int charAtPoint(double x, double y) const;
    // Line at a height, or -1.
    int lineAtY(double y) const;
    // Characters that were given no font with their glyph (they show as boxes).
    int missingGlyphs() const { return missingGlyphs_; }

    // Draws the lines that touch the surface (ARGB8888). The layout's origin lands at (originX,
    // originY) in surface pixels; scale is surface pixels per design unit.
    void render(FontRegistry& reg, SDL_Surface* dst, double scale, double originX, double originY) const;

private:
    struct Item {
        int begin, end;
        uint32_t fmt;
        FontRegistry::Face face;
        unicode::Script script;
        uint8_t level;
    };
    struct Box {
        double x = 0, width = 0;
        int line = -1;
        bool visible = false;
    };

    void layoutParagraph(FontRegistry& reg, int pb, int pe, int after, const Params& p, double& y);
    void resolveLevels(int pb, int pe, bool& rtl);
    void chooseFonts(FontRegistry& reg, int pb, int pe);
    void measureItem(FontRegistry& reg, const Item& it);
    // End of the piece that starts at s: a word with its trailing spaces, or a tab. Pieces are
    // shaped, measured and drawn each on its own, so what is drawn is what was measured.
    int pieceEnd(int s, int end) const;
    double shareWidth(FontRegistry& reg, const Item& it, int px, bool rtl, int s, int e, int from,
                      double known);
    void addLine(FontRegistry& reg, int b, int e, int end, bool paraRtl, int paraFmt, double& y);
    std::string runText(const LayoutRun& r) const;
    const std::vector<FontRegistry::Face>& chainOf(FontRegistry& reg, uint32_t fmt);

    std::u32string text_;
    std::vector<uint32_t> fmtOf_;
    std::vector<ResolvedFormat> formats_;
    std::vector<LayoutLine> lines_;
    std::vector<Box> boxes_;
    std::vector<double> adv_;
    std::vector<uint8_t> level_;
    // Per character (and one past the end): a line may start here / a grapheme cluster starts here.
    std::vector<uint8_t> breakAt_, clusterAt_;
    std::vector<FontRegistry::Face> face_;
    std::vector<unicode::Script> script_;
    std::vector<Item> items_;
    size_t itemCursor_ = 0;
    std::vector<const std::vector<FontRegistry::Face>*> chains_;
    CjkVariant cjk_ = CjkVariant::SC;
    double textWidth_ = 0, textHeight_ = 0;
    int missingGlyphs_ = 0;
};

// Composites src over dst at (dx, dy), both ARGB8888 with straight alpha.
void blendOver(const SDL_Surface* src, SDL_Surface* dst, int dx, int dy);
void blendOver(const TextPicture& src, SDL_Surface* dst, int dx, int dy);
void fillOver(SDL_Surface* dst, const SDL_Rect& r, uint32_t argb);

}  // namespace engine
