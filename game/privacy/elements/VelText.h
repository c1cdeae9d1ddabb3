#pragma once
// The element of kind "txt": one text field with the element's own format, and an optional link
// written in the text as <a …>…</a> with its own style and a press area that runs the link's commands.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/Geom.h"
#include "engine/text/TextField.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelButton;

class VelText : public Scripted<VelText, VelEf> {
public:
    // The field's size before a script sets one, and the size of a text whose format has none.
    static constexpr double FIELD_WIDTH = 600;
    static constexpr double FIELD_HEIGHT = 100;
    static constexpr double FIELD_TEXT_SIZE = 30;

    // The first link of the shown text.
    struct Link {
        int begin = 0;   // first character of the link in the shown text
        int length = 0;  // characters
        std::optional<std::uint32_t> color;
        std::optional<double> size;
        bool underline = false;
        std::string commands;  // the text of "onPress=[…]", empty without one
    };

    VelText();

    engine::TextFieldPtr tf;
    // The link's press area, once a text with link commands has been shown.
    std::shared_ptr<VelButton> btn;

    // The text, with an optional link.
    void setText(const std::string& value);
    const std::string& text() const { return value_; }
    const std::optional<Link>& link() const { return link_; }

    // The element's format; each change is applied at once to the whole text.
    void setTextSize(double size);
    double textSize() const;
    void setFont(const std::string& font);
    void setAlign(const std::string& align);
    void setColor(std::uint32_t rgb);
    // The field's colour, set on the field directly.
    void setTextColor(std::uint32_t rgb);
    // The field's box.
    void setFieldSize(double w, double h);

    // Where the press area of the link lies, in the element's space; none without a link.
    std::optional<engine::Rect> linkArea() const;

    void dispose() override;

    // text, textSize, font, align, color, textColor, width, height; tf and btn as objects.
    static const ScriptMembers<VelText>& scriptMembers();

private:
    void applyFormats();
    void placeLinkArea();

    engine::TextFormat fmt_;
    std::uint32_t fieldColor_ = 0;
    std::string value_;
    std::optional<Link> link_;
};

using VelTextPtr = std::shared_ptr<VelText>;

}  // namespace nimbleton
