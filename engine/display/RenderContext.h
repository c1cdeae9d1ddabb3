#pragma once
// What a display object draws with: an SDL renderer, its texture cache and the output scale.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/display/DrawList.h"
#include "engine/display/Geom.h"
#include "engine/display/Raster.h"
#include "engine/display/TextureCache.h"

namespace engine {

class RenderContext {
public:
    RenderContext(SDL_Renderer* renderer, TextureCache& cache) : renderer(renderer), cache(cache) {}

    SDL_Renderer* renderer;
    TextureCache& cache;
    // The picture a software renderer draws into, when known: transformed draws go straight into it.
    SDL_Surface* softwareTarget = nullptr;
    // With a software target: draws are gathered and finish() draws only where the frame differs from
    // the last one drawn with this memory (the target must hold that frame's pixels).
    FrameMemory* memory = nullptr;
    // While set, rasters are drawn as their glow halo only.
    const GlowFilter* glowPass = nullptr;

    // On a software target: the frame starts with a clear to this colour, left out when the first
    // thing drawn is opaque and covers the whole picture. finish() clears when nothing was drawn.
    void clearFirst(uint32_t argb) {
        pendingClear_ = true;
        clearColor_ = argb;
    }
    void finish();

    // Draws the raster (or its part src) mapped onto the local rectangle dst, through world.
    void drawRaster(const Raster& raster, const Rect& dst, const Matrix& world, const ColorTransform& ct,
                    const SDL_Rect* src = nullptr);
    // A solid rectangle in local space (debug and backgrounds without art).
    void fillRect(const Rect& r, uint32_t rgb, double alpha, const Matrix& world, const ColorTransform& ct);
    // Scale at which to rasterize vector art for this transform (output pixels per local unit).
    static double rasterScale(const Matrix& world);

private:
    bool pendingClear_ = false;
    uint32_t clearColor_ = 0;
    std::vector<DrawCommand> gathered_;
    // Before the first draw into a software target: clears unless the draw covers everything.
    void resolveClear(bool drawCoversTarget);
    bool coversTarget(const SDL_Rect& r) const;
    // Draws now, or gathers for finish() when a memory is set.
    void submit(DrawCommand&& c);
    // stretched: where a stretched picture's stretched copy is kept between its pieces (or nullptr).
    void execute(const DrawCommand& c, const Raster** stretched = nullptr);
};

}  // namespace engine
