/*
 * Shows one library clip at a time as the element's child and carries a size set by scripts over
 * to each clip that follows. A size may be set before any picture exists: the setters store it,
 * and setDefPic applies it once a clip arrives.
 */
#include "game/privacy/elements/VelVector.h"

#include <cmath>

#include "game/privacy/GM.h"
#include "game/privacy/elements/VelPicBase.h"
#include "game/privacy/elements/VelPicture.h"

namespace nimbleton {

void VelVector::setDefPic(const std::string& name) {
    if (disposed()) return;
    if (mc) {
        mc->removeFromParent();
        mc.reset();
    }
    // The former clip is gone by now, so a name that yields no clip leaves the element empty.
    mc = VelPicBase::INS().getVec(name);
    if (!mc) return;
    addChild(mc);
    // A remembered 0 is skipped, so the new clip keeps its own width; the height works likewise.
    if (rememberedW_ != 0) mc->setWidth(rememberedW_);
    if (rememberedH_ != 0) mc->setHeight(rememberedH_);
}

void VelVector::setColor(std::uint32_t rgb) { GM::setColorHex(this, rgb); }

double VelVector::picWidth() const { return mc ? mc->width() : 0; }
double VelVector::picHeight() const { return mc ? mc->height() : 0; }

void VelVector::setPicWidth(double w) {
    rememberedW_ = w;
    if (mc) mc->setWidth(w);
}

void VelVector::setPicHeight(double h) {
    rememberedH_ = h;
    if (mc) mc->setHeight(h);
}

void VelVector::dispose() {
    if (disposed()) return;
    if (mc) {
        mc->removeFromParent();
        mc.reset();
    }
    VelEf::dispose();
}

const ScriptMembers<VelVector>& VelVector::scriptMembers() {
    static const ScriptMembers<VelVector> members = {objectMember<VelVector>("mc", &VelVector::mc)};
    return members;
}

}  // namespace nimbleton
