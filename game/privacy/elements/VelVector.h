#pragma once
// The element of kind "vec": one vector clip of the picture library, made new for each picture, with
// a remembered size and a tint.
#include <cstdint>
#include <string>

#include "engine/display/MovieClip.h"
#include "game/privacy/elements/VelLibraryPicture.h"

namespace nimbleton {

class VelVector : public Scripted<VelVector, VelLibraryPicture> {
public:
    // The clip on show, or nullptr.
    engine::MovieClipPtr mc;

    void setDefPic(const std::string& name) override;
    void setColor(std::uint32_t rgb) override;
    double picWidth() const override;
    double picHeight() const override;
    void setPicWidth(double w) override;
    void setPicHeight(double h) override;

    void dispose() override;

    // mc as an object (the other members are the shared ones).
    static const ScriptMembers<VelVector>& scriptMembers();
};

}  // namespace nimbleton
