/*
 * Exposes a library picture's art, tint, size and scale to scripts. Setting the art, a size or the
 * scale ends in holdScales, while setting the tint does not.
 */
#include "game/privacy/elements/VelLibraryPicture.h"

#include <cmath>

#include "game/privacy/PropertyPath.h"
#include "game/privacy/ScriptValue.h"
#include "game/privacy/elements/VelPicture.h"

namespace nimbleton {

namespace {

// A size that is not a number leaves the picture as it is (the set is still accepted).
template <class F>
auto sized(F f) {
    // The setter is copied into the returned function, which stays in the static member table long
    // after sized has returned. NaN and the infinities skip the setter, but the scales are still
    // held.
    return [f](VelLibraryPicture& p, const ScriptValue& v) {
        const double d = asNumber(v);
        if (std::isfinite(d)) f(p, d);
        p.holdScales();
    };
}

}  // namespace

void VelLibraryPicture::holdScales() {
    holdScale(*this);
    // Covers the picture and its direct children only, not anything nested deeper.
    for (const auto& c : children()) holdScale(*c);
}

const ScriptMembers<VelLibraryPicture>& VelLibraryPicture::scriptMembers() {
    static const ScriptMembers<VelLibraryPicture> members = {
        {"defPic",
         [](VelLibraryPicture& p, const ScriptValue& v) {
             p.setDefPic(asText(v));
             p.holdScales();
         },
         {},
         {}},
        {"color", [](VelLibraryPicture& p, const ScriptValue& v) { p.setColor(tintColorOf(v)); }, {}, {}},
        {"width",
         sized([](VelLibraryPicture& p, double d) { p.setPicWidth(d); }),
         [](const VelLibraryPicture& p) { return ScriptValue::ofNumber(p.picWidth()); },
         {}},
        {"height",
         sized([](VelLibraryPicture& p, double d) { p.setPicHeight(d); }),
         [](const VelLibraryPicture& p) { return ScriptValue::ofNumber(p.picHeight()); },
         {}},
        {"scale", sized([](VelLibraryPicture& p, double d) { p.scaleX = p.scaleY = d; }), {}, {}},
    };
    return members;
}

}  // namespace nimbleton
