#pragma once
// The element of kind "pic": one bitmap of the picture library, with a size that the element
// remembers for every later picture, and a tint.
#include <cstdint>
#include <string>

#include "engine/display/Bitmap.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

// A tint colour as scripts write it: "#" or "0x" and six hexadecimal digits, or a decimal number;
// any other text gives 0 (black).
std::uint32_t tintColorOf(const ScriptValue& value);
// A colour as a number text only (decimal, or "0x" with hexadecimal digits); "#…" is not a number
// here and gives 0 (black).
std::uint32_t numberColorOf(const ScriptValue& value);

class VelPicture : public VelEf {
public:
    VelPicture();

    // The picture itself; its bitmapData is empty while no library picture is shown.
    std::shared_ptr<engine::Bitmap> bmp;

    void setDefPic(const std::string& name);
    // Tints the element through GM.setColorHex.
    void setColor(std::uint32_t rgb);
    // The picture's size; a set size is remembered and given to every later picture.
    double picWidth() const;
    double picHeight() const;
    void setPicWidth(double w);
    void setPicHeight(double h);

    void dispose() override;

    // Members: defPic, color, width, height, scale; bmp as an object.
    bool setScriptProp(const std::string& name, const ScriptValue& value) override;
    bool getScriptProp(const std::string& name, ScriptValue& out) const override;
    engine::DisplayObjectPtr scriptMember(const std::string& name) const override;

private:
    double rememberedW_ = 0;
    double rememberedH_ = 0;
};

using VelPicturePtr = std::shared_ptr<VelPicture>;

}  // namespace nimbleton
