#pragma once
// What the two picture elements ("pic" and "vec") share: a picture of the library by name, a tint,
// and a size that the element remembers for every later picture, all reached by the same members.
#include <cstdint>
#include <string>

#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelLibraryPicture : public VelEf {
public:
    virtual void setDefPic(const std::string& name) = 0;
    // Tints the element through GM.setColorHex.
    virtual void setColor(std::uint32_t rgb) = 0;
    // The picture's size; a set size is remembered and given to every later picture.
    virtual double picWidth() const = 0;
    virtual double picHeight() const = 0;
    virtual void setPicWidth(double w) = 0;
    virtual void setPicHeight(double h) = 0;

    // Members: defPic, color, width, height, scale.
    bool setScriptProp(const std::string& name, const ScriptValue& value) override;
    bool getScriptProp(const std::string& name, ScriptValue& out) const override;

protected:
    double rememberedW_ = 0;
    double rememberedH_ = 0;
};

}  // namespace nimbleton
