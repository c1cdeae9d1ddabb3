/*
 * Measures, hit-tests and draws an optional picture and a vector drawing as one shape, with the
 * drawing rendered last, over the picture.
 */
#include "engine/display/Shape.h"

#include "engine/display/RenderContext.h"

namespace engine {

Rect Shape::selfBounds() const {
    Rect r = graphics.empty() ? Rect{} : graphics.bounds();
    if (art) r = graphics.empty() ? art->bounds() : r.united(art->bounds());
    return r;
}

bool Shape::hitSelf(double lx, double ly) const {
    if (graphics.hit(lx, ly)) return true;
    // The bounds test comes first, so hitAt is asked only about points inside the picture's
    // bounds.
    return art && art->bounds().contains(lx, ly) && art->hitAt(lx, ly);
}

void Shape::renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    if (art) {
        RasterPtr r = art->rasterAt(RenderContext::rasterScale(world));
        if (r) ctx.drawRaster(*r, art->bounds(), world, ct);
    }
    graphics.render(ctx, world, ct);
}

}  // namespace engine
