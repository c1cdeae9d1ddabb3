#pragma once
// The element of kind "pic": one bitmap of the picture library, with a size that the element
// remembers for every later picture, and a tint.
#include <cstdint>
#include <string>

#include "engine/display/Bitmap.h"
#include "game/privacy/elements/VelLibraryPicture.h"

namespace nimbleton {

// A tint colour as scripts write it: "#" or "0x" and six hexadecimal digits, or a decimal number;
// any other text gives 0 (black).
std::uint32_t tintColorOf(const ScriptValue& value);
// A colour as a number text only (decimal, or "0x" with hexadecimal digits); "#…" is not a number
// here and gives 0 (black).
std::uint32_t numberColorOf(const ScriptValue& value);

class VelPicture : public Scripted<VelPicture, VelLibraryPicture> {
public:
    VelPicture();

    // The picture itself; its bitmapData is empty while no library picture is shown.
    std::shared_ptr<engine::Bitmap> bmp;

    void setDefPic(const std::string& name) override;
    void setColor(std::uint32_t rgb) override;
    double picWidth() const override;
    double picHeight() const override;
    void setPicWidth(double w) override;
    void setPicHeight(double h) override;

    void dispose() override;

    // bmp as an object (the other members are the shared ones).
    static const ScriptMembers<VelPicture>& scriptMembers();
};

using VelPicturePtr = std::shared_ptr<VelPicture>;

}  // namespace nimbleton
