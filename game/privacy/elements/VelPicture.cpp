/*
 * Shows one shared library bitmap inside the element and turns script values into 24-bit colours.
 * Sizes set by a script go both to the present bitmap and into the remembered fields, from which
 * setDefPic() gives them to the next picture. After dispose() the bitmap is gone: sizes read as 0
 * and new pictures are ignored.
 */
#include "game/privacy/elements/VelPicture.h"

#include <cmath>

#include "game/privacy/GM.h"
#include "game/privacy/elements/VelPicBase.h"

namespace nimbleton {

namespace {

// Keeps the low 24 bits, so 0x1FF0000 becomes 0xFF0000; infinity and NaN have no whole value and
// give 0.
std::uint32_t wholeColor(double d) {
    if (!std::isfinite(d)) return 0;
    return static_cast<std::uint32_t>(toInteger(ScriptValue::ofNumber(d))) & 0xFFFFFF;
}

}  // namespace

std::uint32_t tintColorOf(const ScriptValue& value) {
    if (value.kind() != ScriptValue::Kind::Text) return wholeColor(toNumber(value));
    std::string t = value.textValue();
    // "#FF8000" becomes "0xFF8000", which is read as 16744448.
    if (!t.empty() && t[0] == '#') t = "0x" + t.substr(1);
    return wholeColor(textToNumber(t));
}

std::uint32_t numberColorOf(const ScriptValue& value) {
    if (value.kind() != ScriptValue::Kind::Text) return wholeColor(toNumber(value));
    return wholeColor(textToNumber(value.textValue()));
}

VelPicture::VelPicture() {
    bmp = std::make_shared<engine::Bitmap>();
    addChild(bmp);
}

void VelPicture::setDefPic(const std::string& name) {
    if (!bmp) return;
    bmp->bitmapData = VelPicBase::INS().getPic(name);
    // The old picture's scale must not carry over: a side with no remembered size (0) then shows
    // at the new picture's own size.
    bmp->scaleX = bmp->scaleY = 1;
    if (rememberedW_ != 0) bmp->setWidth(rememberedW_);
    if (rememberedH_ != 0) bmp->setHeight(rememberedH_);
}

void VelPicture::setColor(std::uint32_t rgb) { GM::setColorHex(this, rgb); }

double VelPicture::picWidth() const { return bmp ? bmp->width() : 0; }
double VelPicture::picHeight() const { return bmp ? bmp->height() : 0; }

void VelPicture::setPicWidth(double w) {
    rememberedW_ = w;
    if (bmp) bmp->setWidth(w);
}

void VelPicture::setPicHeight(double h) {
    rememberedH_ = h;
    if (bmp) bmp->setHeight(h);
}

void VelPicture::dispose() {
    if (disposed()) return;
    if (bmp) {
        // Drops only this element's hold on the bitmap; VelPicBase keeps the shared one for
        // others.
        bmp->bitmapData.reset();
        bmp->removeFromParent();
        bmp.reset();
    }
    VelEf::dispose();
}

const ScriptMembers<VelPicture>& VelPicture::scriptMembers() {
    static const ScriptMembers<VelPicture> members = {objectMember<VelPicture>("bmp", &VelPicture::bmp)};
    return members;
}

}  // namespace nimbleton
