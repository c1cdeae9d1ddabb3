#pragma once
// A CPU picture (32-bit ARGB with alpha) that renderers show as a texture. Changes are marked with
// touch() so each renderer uploads only what changed.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Raster : public std::enable_shared_from_this<Raster> {
public:
    // A transparent picture; nullptr when the size is not positive.
    static std::shared_ptr<Raster> create(int width, int height);
    // Takes ownership of a surface (converted to ARGB8888 when needed).
    static std::shared_ptr<Raster> adopt(SDL_Surface* surface);
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    SDL_Surface* surface() const { return surface_; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    uint64_t uid() const { return uid_; }
    uint64_t version() const { return version_; }

    // Every pixel has alpha 255, so drawing it needs no blending. Known once the picture is made
    // (rasterized, read or filled); any later change clears it until noteOpacity() looks again.
    bool opaque() const { return opaque_; }
    // Looks at the pixels and records whether the picture is opaque; returns it.
    bool noteOpacity();
    void setOpaque(bool on) { opaque_ = on; }

    // The pieces of each row that are not transparent, for blits that skip what shows nothing. A
    // span is x, length and whether every pixel of it is opaque; row y's spans are
    // spans()[rowStart()[y] .. rowStart()[y + 1]). Made for pictures that stayed unchanged since their
    // last draw (nullptr otherwise), so a picture repainted every frame is not scanned every frame.
    struct Span {
        int32_t x, len;
        bool opaque;
    };
    struct Spans {
        std::vector<Span> spans;
        std::vector<uint32_t> rowStart;
        // Blocks of kBlock × kBlock pixels: whether any pixel of the block, or of the row and column
        // just after it, is not transparent (block column bx of block row by at by * blockCols + bx).
        // A pixel's 2 × 2 neighbourhood lies within its block's, so a draw that samples pixels in
        // empty blocks only may skip them.
        static constexpr int kBlockShift = 3, kBlock = 1 << kBlockShift;
        std::vector<uint8_t> blocks;
        int blockCols = 0, blockRows = 0;
    };
    const Spans* spansForDraw() const;

    // The frame (of the drawing texture cache) the picture was last drawn in; 0 before its first draw.
    void markDrawn(uint64_t frame) const { lastDrawn_ = frame; }
    uint64_t lastDrawn() const { return lastDrawn_; }

    // The whole picture changed.
    void touch();
    // Only this part changed.
    void touch(const SDL_Rect& r);

    uint32_t pixel(int x, int y) const;  // 0xAARRGGBB, 0 outside
    void setPixel(int x, int y, uint32_t argb);

    // For texture caches: the region that changed since version `since`, or false when a full
    // upload is needed.
    bool changedSince(uint64_t since, SDL_Rect& region) const;
    void markUploaded() const;

    // The largest pixel buffer (bytes) a picture was made with since the run began or the last reset:
    // a bound on what one draw may allocate, for tests.
    static size_t largestBuffer();
    static void resetLargestBuffer();

private:
    explicit Raster(SDL_Surface* s);
    SDL_Surface* surface_;
    uint64_t uid_;
    uint64_t version_ = 1;
    mutable uint64_t dirtyBase_ = 1;
    mutable SDL_Rect dirty_{0, 0, 0, 0};
    bool opaque_ = false;
    mutable std::unique_ptr<Spans> spans_;
    mutable uint64_t spansVersion_ = 0;
    mutable uint64_t drawnVersion_ = 0;
    mutable uint64_t lastDrawn_ = 0;
};

using RasterPtr = std::shared_ptr<Raster>;

}  // namespace engine
