#pragma once
// The element of kind "btn": a library picture (by default the honey button face) under a centred
// label. A press on the label or the picture counts for them and then for the button.
#include <cstdint>
#include <memory>
#include <string>

#include "game/privacy/elements/VelEf.h"
#include "game/privacy/elements/VelPicture.h"
#include "game/privacy/elements/VelText.h"

namespace nimbleton {

class VelButton : public Scripted<VelButton, VelEf> {
public:
    // The label's size until a script sets one.
    static constexpr int DFL_SIZE = 36;

    VelButton();

    VelPicturePtr bg;
    VelTextPtr txt;
    // How much higher than the text size the label box is.
    int adt = 10;

    void setText(const std::string& label);
    // Sets the label's size, then sizes and places the label box for it.
    void setTextSize(int size);
    void setTextColor(std::uint32_t rgb);
    // Tints the background picture.
    void setColor(std::uint32_t rgb);
    void setLabelBox(double w, double h);

    void dispose() override;

    // text, textSize, textColor, color, adt; bg and txt as objects.
    static const ScriptMembers<VelButton>& scriptMembers();
};

using VelButtonPtr = std::shared_ptr<VelButton>;

}  // namespace nimbleton
