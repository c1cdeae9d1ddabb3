#pragma once
// A software renderer on a CPU picture for text tests: the same drawing the headless backend does,
// without video, on white, with ways to find where black text left ink.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "engine/display/DisplayObject.h"
#include "engine/display/RenderContext.h"

namespace engine {

struct TextCanvas {
    TextCanvas(int w, int h)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          cache(renderer),
          ctx(renderer, cache) {}
    ~TextCanvas() {
        cache.purge();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    SDL_Surface* surface;
    SDL_Renderer* renderer;
    TextureCache cache;
    RenderContext ctx;

    void draw(DisplayObject& root) {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        root.render(ctx, root.localMatrix(), ColorTransform{});
        SDL_RenderPresent(renderer);
    }
    // Darkness of a pixel of black text on white: 0 where nothing is drawn.
    int ink(int x, int y) const {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                      y * surface->pitch);
        return 255 - static_cast<int>((row[x] >> 8) & 0xFF);
    }
    int darkPixels(const SDL_Rect& r) const {
        int n = 0;
        for (int y = std::max(0, r.y); y < std::min(surface->h, r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(surface->w, r.x + r.w); ++x) n += ink(x, y) > 127;
        return n;
    }
    struct Ink {
        int left = -1, right = -1;  // columns, right exclusive; -1: none
        long sum = 0;
    };
    Ink inkIn(int x0, int y0, int x1, int y1) const {
        Ink r;
        for (int y = std::max(0, y0); y < std::min(surface->h, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(surface->w, x1); ++x) {
                int v = ink(x, y);
                if (v <= 8) continue;  // faint blending noise is not ink
                r.sum += v;
                if (r.left < 0 || x < r.left) r.left = x;
                r.right = std::max(r.right, x + 1);
            }
        }
        return r;
    }
};

}  // namespace engine
