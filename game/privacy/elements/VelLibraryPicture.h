#pragma once
// What the two picture elements ("pic" and "vec") share: a picture of the library by name, a tint,
// and a size that the element remembers for every later picture, all reached by the same members.
#include <cstdint>
#include <string>

#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelLibraryPicture : public Scripted<VelLibraryPicture, VelEf> {
public:
    virtual void setDefPic(const std::string& name) = 0;
    // Tints the element through GM.setColorHex.
    virtual void setColor(std::uint32_t rgb) = 0;
    // The picture's size; a set size is remembered and given to every later picture.
    virtual double picWidth() const = 0;
    virtual double picHeight() const = 0;
    virtual void setPicWidth(double w) = 0;
    virtual void setPicHeight(double h) = 0;

    // Holds the element's and its picture's scales within MAX_SCRIPT_SCALE.
    void holdScales();

    // defPic, color, width, height, scale.
    static const ScriptMembers<VelLibraryPicture>& scriptMembers();

protected:
    double rememberedW_ = 0;
    double rememberedH_ = 0;
};

}  // namespace nimbleton
