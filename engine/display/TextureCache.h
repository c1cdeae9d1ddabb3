#pragma once
// The textures a renderer shows pictures with, and the stretched copies a software renderer draws.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/display/DrawList.h"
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
    // The window `win` of a picture's part stretched to w × h as the software renderer stretches it
    // (linear), kept while it is drawn, so a picture drawn at a fixed scale is stretched once. Only the
    // window is made: a caller passes what shows of the draw, so its size is bounded by the screen.
    const Raster* scaled(const Raster& raster, const SDL_Rect& part, int w, int h, const SDL_Rect& win);
    // Starts a frame: stretched copies not drawn in the last few frames are dropped.
    void nextFrame();
    // Frames started so far.
    uint64_t frame() const { return frame_; }
    size_t size() const { return entries_.size(); }
    // Full and partial uploads since start (benchmarks, tests).
    uint64_t uploads() const { return uploads_; }
    // What the last frame drew on the screen of a software renderer.
    FrameMemory& screenMemory() { return screen_; }

private:
    struct Entry {
        SDL_Texture* tex;
        uint64_t version;
        int w, h;
        // The picture shown: once it is gone, purge() drops the texture.
        std::weak_ptr<const Raster> source;
    };
    struct ScaledKey {
        uint64_t uid, version;
        int x, y, w, h, outW, outH, winX, winY, winW, winH;
        bool operator==(const ScaledKey& o) const {
            return uid == o.uid && version == o.version && x == o.x && y == o.y && w == o.w && h == o.h &&
                   outW == o.outW && outH == o.outH && winX == o.winX && winY == o.winY && winW == o.winW &&
                   winH == o.winH;
        }
    };
    struct ScaledHash {
        size_t operator()(const ScaledKey& k) const {
            uint64_t v = k.uid * 0x9E3779B97F4A7C15ull ^ k.version;
            for (int i : {k.x, k.y, k.w, k.h, k.outW, k.outH, k.winX, k.winY, k.winW, k.winH})
                v = (v ^ uint64_t(uint32_t(i))) * 0x100000001B3ull;
            return size_t(v);
        }
    };
    struct Scaled {
        RasterPtr raster;
        uint64_t lastFrame;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, Entry> entries_;
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
    uint64_t frame_ = 0;
    uint64_t uploads_ = 0;
    FrameMemory screen_;
};

}  // namespace engine
