#pragma once
// What a display object draws with: an SDL renderer, its texture cache and the output scale.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>

#include "engine/display/Geom.h"
#include "engine/display/Raster.h"

namespace engine {

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* r) : renderer_(r) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // Texture showing the raster's current content (uploads changes).
    SDL_Texture* textureFor(const Raster& raster);
    // Drops textures of rasters that no longer exist.
    void purge();
    size_t size() const { return entries_.size(); }
    // Full and partial uploads since start (benchmarks, tests).
    uint64_t uploads() const { return uploads_; }

private:
    struct Entry {
        SDL_Texture* tex;
        uint64_t version;
        int w, h;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, Entry> entries_;
    uint64_t uploads_ = 0;
};

class RenderContext {
public:
    RenderContext(SDL_Renderer* renderer, TextureCache& cache) : renderer(renderer), cache(cache) {}

    SDL_Renderer* renderer;
    TextureCache& cache;
    // The picture a software renderer draws into, when known: transformed draws go straight into it.
    SDL_Surface* softwareTarget = nullptr;
    // While set, rasters are drawn as their glow halo only.
    const GlowFilter* glowPass = nullptr;

    // Draws the raster (or its part src) mapped onto the local rectangle dst, through world.
    void drawRaster(const Raster& raster, const Rect& dst, const Matrix& world, const ColorTransform& ct,
                    const SDL_Rect* src = nullptr);
    // A solid rectangle in local space (debug and backgrounds without art).
    void fillRect(const Rect& r, uint32_t rgb, double alpha, const Matrix& world, const ColorTransform& ct);
    // Scale at which to rasterize vector art for this transform (output pixels per local unit).
    static double rasterScale(const Matrix& world);
};

}  // namespace engine
