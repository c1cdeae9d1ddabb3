#pragma once
// The element of kind "vec": one vector clip of the picture library, made new for each picture, with
// a remembered size and a tint.
#include <cstdint>
#include <string>

#include "engine/display/MovieClip.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelVector : public VelEf {
public:
    // The clip on show, or nullptr.
    engine::MovieClipPtr mc;

    void setDefPic(const std::string& name);
    void setColor(std::uint32_t rgb);
    double picWidth() const;
    double picHeight() const;
    void setPicWidth(double w);
    void setPicHeight(double h);

    void dispose() override;

    // Members: defPic, color, width, height, scale; mc as an object.
    bool setScriptProp(const std::string& name, const ScriptValue& value) override;
    bool getScriptProp(const std::string& name, ScriptValue& out) const override;
    engine::DisplayObjectPtr scriptMember(const std::string& name) const override;

private:
    double rememberedW_ = 0;
    double rememberedH_ = 0;
};

}  // namespace nimbleton
