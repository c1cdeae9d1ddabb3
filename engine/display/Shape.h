#pragma once
// Leaf art: an SVG picture from the library and/or a vector drawing. It hands pointer hits to its
// parent (it is not interactive itself).
#include "engine/display/DisplayObject.h"
#include "engine/display/Graphics.h"
#include "engine/display/VectorArt.h"

namespace engine {

class Shape : public DisplayObject {
public:
    Shape() = default;
    explicit Shape(VectorArtPtr art) : art(std::move(art)) {}
    VectorArtPtr art;
    Graphics graphics;

    Rect selfBounds() const override;
    bool hitSelf(double lx, double ly) const override;
    void renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) override;
};

}  // namespace engine
