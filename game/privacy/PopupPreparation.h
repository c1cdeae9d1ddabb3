#pragma once
// The pictures a popup's first drawing needs, made ahead in short slices: its SVG art (large
// pictures a band of rows at a time) and its text fields, at the scales they are drawn at. A popup
// that arrives is drawn once this has run out of work, so its first frame only copies pictures.
#include "engine/display/DisplayObject.h"
#include "engine/display/Geom.h"

namespace nimbleton {

class PopupPreparation {
public:
    // Whether drawing `root` with `world` (its local space to output pixels) still has pictures to
    // make; what a hidden or fully transparent object holds is not drawn and so not counted.
    static bool pending(engine::DisplayObject& root, const engine::Matrix& world);
    // Makes those pictures for about budgetMs (at least one piece of work: a band of rows, a text
    // field's band or a small picture whole); true once none is left.
    static bool slice(engine::DisplayObject& root, const engine::Matrix& world, double budgetMs);
    // The matrix the app draws `obj` with: its stage matrix at the output's scale of the design area.
    static engine::Matrix outputMatrix(const engine::DisplayObject& obj);
};

}  // namespace nimbleton
