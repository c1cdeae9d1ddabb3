#pragma once
// Character and paragraph formats of text fields. A TextFormat's fields may be unset, so a format
// applied to a range changes only what it sets, and a format read from a range sets only what all
// of its characters share. A ResolvedFormat is what one character actually has.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

enum class TextAlign { Left, Center, Right, Justify };

// "left", "center", "right", "justify" (any case); nothing for another text.
std::optional<TextAlign> textAlignFromName(const std::string& name);
const char* textAlignName(TextAlign a);

struct ResolvedFormat {
    std::string font = "NotoSans";
    double size = 12;
    uint32_t color = 0x000000;  // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string url;
    std::string target;
    TextAlign align = TextAlign::Left;  // justify lays out as left
    double leading = 0;                 // extra space below each line
    double letterSpacing = 0;           // extra space after each character
    uint32_t outlineColor = 0x000000;
    double outlineWidth = 0;  // 0: no outline

    bool operator==(const ResolvedFormat&) const = default;
};

struct TextFormat {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<uint32_t> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::string> url;
    std::optional<std::string> target;
    std::optional<TextAlign> align;
    std::optional<double> leading;
    std::optional<double> letterSpacing;
    std::optional<uint32_t> outlineColor;
    std::optional<double> outlineWidth;

    TextFormat() = default;
    // The authoring tool's constructor order: font, size, colour, bold, italic, underline.
    TextFormat(std::optional<std::string> font, std::optional<double> size = {},
               std::optional<uint32_t> color = {}, std::optional<bool> bold = {},
               std::optional<bool> italic = {}, std::optional<bool> underline = {});

    // Every field set.
    static TextFormat from(const ResolvedFormat& r);
    // The set fields of `over` replace this format's.
    void merge(const TextFormat& over);
    // `base` with this format's set fields over it.
    ResolvedFormat resolvedOver(const ResolvedFormat& base) const;
    // Leaves set only the fields in which this format and `other` agree.
    void intersect(const TextFormat& other);
    bool empty() const;

    bool operator==(const TextFormat&) const = default;
};

// Keys that are equal exactly when the formats are (for looking formats up in tables).
std::string formatKey(const ResolvedFormat& f);
std::string formatKey(const TextFormat& f);

}  // namespace engine
