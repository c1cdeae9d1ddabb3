/*
 * Fills, erases and measures off-screen pictures, and draws display subtrees into them. The
 * operations work on the raster's SDL surface and do nothing when there is no raster; those that
 * change pixels then call touch(), with the changed rectangle where it is known. Both draw() and
 * erase() go through renderToSurface(), which sets up a software renderer for the one call.
 * erase() renders the shape into a temporary mask and lowers the picture's alpha by it.
 */
#include "engine/display/Bitmap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/display/RenderContext.h"

namespace engine {

BitmapData::BitmapData(int w, int h, bool transparent, uint32_t fill) : raster_(Raster::create(w, h)) {
    if (!raster_) {
        log("[display] a picture of " + std::to_string(w) + " x " + std::to_string(h) + " cannot be made");
        return;
    }
    // A picture that is not transparent gets full alpha whatever the caller passed: 0x00336699
    // becomes 0xFF336699.
    if (!transparent) fill |= 0xFF000000u;
    if (fill) SDL_FillRect(raster_->surface(), nullptr, fill);
    raster_->touch();
    raster_->setOpaque((fill >> 24) == 0xFF);
}

BitmapData::BitmapData(RasterPtr raster) : raster_(std::move(raster)) {}

namespace {
// Rounds outwards, so partly covered pixels count: x from 1.2 to 3.5 gives pixels 1 to 4, a width
// of 3. Clamping leaves a rectangle outside the picture with no width or height, which callers
// test for.
SDL_Rect toPixels(const Rect& r, int w, int h) {
    int x0 = std::clamp(int(std::floor(r.x)), 0, w), y0 = std::clamp(int(std::floor(r.y)), 0, h);
    int x1 = std::clamp(int(std::ceil(r.right())), 0, w), y1 = std::clamp(int(std::ceil(r.bottom())), 0, h);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void BitmapData::fillRect(const Rect& r, uint32_t argb) {
    if (!raster_) return;
    SDL_Rect p = toPixels(r, width(), height());
    if (p.w <= 0 || p.h <= 0) return;
    SDL_FillRect(raster_->surface(), &p, argb);
    raster_->touch(p);
}

// SDL_FillRect overwrites without blending, so filling with 0 leaves transparent pixels.
void BitmapData::eraseRect(const Rect& r) { fillRect(r, 0); }

void renderToSurface(SDL_Surface* target, DisplayObject& root, const Matrix& m, bool clear) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    if (!r) {
        log(std::string("[display] software renderer failed: ") + SDL_GetError());
        return;
    }
    if (clear) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
    }
    {
        // The inner block destroys the context and the texture cache before the renderer they use.
        TextureCache cache(r);
        RenderContext ctx(r, cache);
        ctx.softwareTarget = target;
        // Containers combine alpha and colour for their children; the root has no such caller
        // here, so it is done by hand. Its own position, scale and rotation are not applied: m
        // alone places it.
        ColorTransform ct = root.colorTransform;
        ct.alphaMultiplier *= root.alpha;
        if (root.visible) {
            if (root.glow.enabled) {
                ctx.glowPass = &root.glow;
                root.render(ctx, m, ct);
                ctx.glowPass = nullptr;
            }
            root.render(ctx, m, ct);
        }
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
}

void BitmapData::draw(DisplayObject& source, const Matrix& m) {
    if (!raster_) return;
    renderToSurface(raster_->surface(), source, m, false);
    raster_->touch();
}

void BitmapData::erase(DisplayObject& shape, const Matrix& m) {
    if (!raster_) return;
    Rect b = m.applyRect(shape.contentBounds());
    SDL_Rect p = toPixels(b, width(), height());
    if (p.w <= 0 || p.h <= 0) return;
    auto mask = Raster::create(p.w, p.h);
    if (!mask) return;
    // The shift puts picture pixel (p.x, p.y) at mask pixel (0, 0).
    renderToSurface(mask->surface(), shape, Matrix::translate(-p.x, -p.y) * m, true);
    SDL_Surface* dst = raster_->surface();
    for (int y = 0; y < p.h; ++y) {
        auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (p.y + y) * dst->pitch) + p.x;
        for (int x = 0; x < p.w; ++x) {
            uint32_t ma = mask->pixel(x, y) >> 24;
            if (!ma) continue;
            uint32_t d = drow[x];
            // Alpha 200 under mask alpha 128 becomes 200 * 127 / 255 = 99; the colour bits stay.
            uint32_t da = (d >> 24) * (255 - ma) / 255;
            drow[x] = (da << 24) | (d & 0xFFFFFF);
        }
    }
    raster_->touch(p);
}

int BitmapData::countOpaque(int threshold) const {
    if (!raster_) return 0;
    int n = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            if (int(raster_->pixel(x, y) >> 24) > threshold) ++n;
    return n;
}

Rect Bitmap::selfBounds() const {
    if (!bitmapData || !bitmapData->valid()) return {};
    return {0, 0, double(bitmapData->width()), double(bitmapData->height())};
}

void Bitmap::renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    if (!bitmapData || !bitmapData->valid()) return;
    ctx.drawRaster(*bitmapData->raster(), selfBounds(), world, ct);
}

}  // namespace engine
