#pragma once
// A text field as the authoring tool has it: a box with plain or HTML text, formats on ranges,
// measurement (text size, lines, character boxes) and links. All fonts are embedded ones from the
// FontRegistry; a character that the field's font lacks comes from the fallback chain.
//
// Character indices count Unicode characters (code points), not bytes; unicode::charIndexOfByte
// converts. Line breaks are "\n", "\r" or "\r\n"; text read back from HTML uses "\n".
// Text is drawn 2 units in from the box's left and top edges (the gutter), and wraps 2 units before
// its right edge. The picture is rasterized per output scale step (quarter octaves) and cached, so
// moving, fading or colouring the field never draws its text again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/RunValue.h"
#include "engine/display/DisplayObject.h"
#include "engine/display/Raster.h"
#include "engine/text/TextFormat.h"
#include "engine/text/TextLayout.h"

namespace engine {

enum class TextFieldAutoSize { None, Left, Center, Right };

struct TextLineMetrics {
    double x = 0;                  // left of the line's text in the field (gutter included)
    double width = 0, height = 0;  // height includes the leading
    double ascent = 0, descent = 0, leading = 0;
};

class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;
    static std::shared_ptr<TextField> create() { return std::make_shared<TextField>(); }

    static constexpr double GUTTER = 2;

    // Content. Setting text or HTML gives every character the default format (HTML tags on top).
    std::string text() const;
    void setText(const std::string& utf8);
    // Added characters take the default format; the formats of the existing text stay.
    void appendText(const std::string& utf8);
    void replaceText(int beginIndex, int endIndex, const std::string& utf8);
    // The text as HTML: one <p> per paragraph with <font>, <b>, <i>, <u> and <a> as needed.
    std::string htmlText() const;
    void setHtmlText(const std::string& html);
    int length() const { return static_cast<int>(text_.size()); }

    // Formats. A range [begin, end) of -1, -1 is the whole text; begin alone is one character.
    // Alignment and leading are paragraph formats: they apply to whole paragraphs the range touches.
    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    void setDefaultTextFormat(const TextFormat& f);
    void setTextFormat(const TextFormat& f, int beginIndex = -1, int endIndex = -1);
    // The fields every character of the range shares; the default format for an empty text.
    TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;
    // Drawn over the format of link characters (the link style); stored formats are unchanged.
    const TextFormat& linkFormat() const { return linkFormat_; }
    void setLinkFormat(const TextFormat& f);
    // Colour of the first character; setting it colours all text and the default format.
    uint32_t textColor() const;
    void setTextColor(uint32_t rgb);

    // The box, in the field's own space (100 × 100 at first). width/height are in the parent's space
    // like any display object's, but setting them sizes the box and leaves the scale alone.
    double boxWidth() const { return boxW_; }
    double boxHeight() const { return boxH_; }
    void setBoxSize(double w, double h);
    void setWidth(double w) override;
    void setHeight(double h) override;

    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    // Kept for authoring data; line breaks in the text always break (these fields are not editable).
    bool multiline() const { return multiline_; }
    void setMultiline(bool on) { multiline_ = on; }
    // With auto size the box follows the text: its height always, its width when words do not wrap,
    // keeping the left edge, the centre or the right edge in place.
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);
    // Accepted for authoring data: every font here is embedded.
    bool embedFonts() const { return embedFonts_; }
    void setEmbedFonts(bool on) { embedFonts_ = on; }
    bool selectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }
    // HTML white space: runs show as one space, line ends in the source do not break.
    bool condenseWhite() const { return condenseWhite_; }
    void setCondenseWhite(bool on) { condenseWhite_ = on; }
    bool border() const { return border_; }
    void setBorder(bool on);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t rgb);
    bool background() const { return background_; }
    void setBackground(bool on);
    uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(uint32_t rgb);

    // Measurement in the field's own units (the gutter not included in the text's size).
    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    // A line's characters without its line break; empty for a line that does not exist.
    std::string getLineText(int lineIndex) const;
    int getLineOffset(int lineIndex) const;  // first character, -1 when out of range
    int getLineLength(int lineIndex) const;  // characters with the line break, -1 when out of range
    TextLineMetrics getLineMetrics(int lineIndex) const;
    // Box of a character in the field's space; none for a line break or an index out of range.
    std::optional<Rect> getCharBoundaries(int charIndex) const;
    // Points in the field's space; -1 when no character (line) is there.
    int getCharIndexAtPoint(double x, double y) const;
    int getLineIndexAtPoint(double x, double y) const;
    int getLineIndexOfChar(int charIndex) const;
    // Characters for which no font of the chain has a glyph.
    int missingGlyphs() const;

    // How often this field (and all fields) drew their text into a picture.
    uint64_t rasterizations() const { return rasterizations_; }
    static uint64_t totalRasterizations();

    // Opens a clicked link that is not an "event:" link, after the link event and once the run's
    // link-out check (Run::linkOut) lets it. Unset, the run's browser opens it (which allows only
    // safe schemes).
    static engine::RunValue<std::function<void(const std::string& url, const std::string& target)>> openUrl;

    // Drawing ahead: whether the pictures that drawing at `world` (local → output pixels) needs are
    // made, and making them one band of rows a call (true once all are made). Drawing then only
    // copies them; a change to the text or a new scale makes them again as before.
    bool preparedFor(const Matrix& world) const;
    bool prepareFor(const Matrix& world);

    Rect selfBounds() const override { return {0, 0, boxW_, boxH_}; }
    bool hitSelf(double lx, double ly) const override;
    bool interactive() const override { return true; }
    void renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) override;

private:
    struct Band {
        int y0 = 0, h = 0;  // rows of the picture
        RasterPtr raster;
        bool drawn = false;
    };

    const ResolvedFormat& resolvedDefault() const { return resolvedDefault_; }
    uint32_t formatIndex(const ResolvedFormat& f);
    // The whole text is about to get new formats.
    void resetFormats();
    void compactFormats();
    void normalizeRange(int& b, int& e) const;
    void contentChanged();
    void visualChanged();
    void applyAutoSize();
    const TextLayout& layout() const;
    // The picture scale of a drawing at `world` (quarter-octave steps); 0 when it draws nothing.
    double bucketFor(const Matrix& world) const;
    void buildBands(double bucket);
    void drawBand(Band& b);
    void onClick(Event& e);

    std::u32string text_;
    std::vector<uint32_t> fmtOf_;
    std::vector<ResolvedFormat> formats_;
    std::unordered_map<std::string, uint32_t> formatIds_;
    TextFormat defaultFormat_;
    ResolvedFormat resolvedDefault_;
    TextFormat linkFormat_;
    double boxW_ = 100, boxH_ = 100;
    bool wordWrap_ = false, multiline_ = false, embedFonts_ = false, selectable_ = true,
         condenseWhite_ = false;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::None;
    bool border_ = false, background_ = false;
    uint32_t borderColor_ = 0x000000, backgroundColor_ = 0xFFFFFF;

    mutable TextLayout layout_;
    mutable bool layoutValid_ = false;
    uint64_t version_ = 1;  // any change to what is drawn
    uint64_t bandsVersion_ = 0;
    double bandsBucket_ = 0;
    std::vector<Band> bands_;
    std::vector<RasterPtr> spare_;
    uint64_t rasterizations_ = 0;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace engine
