#pragma once
// A CPU picture (32-bit ARGB with alpha) that renderers show as a texture. Changes are marked with
// touch() so each renderer uploads only what changed.
//
// A picture that can be made again (setRemake) and is not painted into after its first upload lets
// go of its pixels once a texture of a GPU renderer holds them all (dropPixels): it keeps its size and
// one bit a pixel for hit tests. Whatever needs the pixels later (surface(), pixel(), a draw into a
// software target, an upload to a texture that was lost) has them made again first.
#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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

    // The pixels (made again first when they were let go; see dropPixels()).
    SDL_Surface* surface() const;
    int width() const { return width_; }
    int height() const { return height_; }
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
    // Whether a pixel counts as the picture for hit tests (alpha above kHitAlpha); answered without
    // the pixels when they were let go. False outside.
    static constexpr uint32_t kHitAlpha = 8;
    bool hits(int x, int y) const;

    // How to make the picture again from where it came from (the same size and pixels); nullptr
    // when it cannot be. Only a picture that can be made again lets go of its pixels.
    using Remake = std::function<std::shared_ptr<Raster>()>;
    void setRemake(Remake fn) { remake_ = std::move(fn); }
    // Makes sure the pixels are held and forgets how to make them again (the source goes away).
    void keepPixels();
    // For texture caches, after a full upload to a texture of a GPU renderer: lets go of the pixels
    // when the picture can be made again and was not painted into since its first upload; keeps one
    // bit a pixel for hits() (none for an opaque picture). Says whether it let go.
    bool dropPixels() const;
    bool holdsPixels() const { return surface_ != nullptr; }

    // For texture caches: the region that changed since version `since`, or false when a full
    // upload is needed.
    bool changedSince(uint64_t since, SDL_Rect& region) const;
    void markUploaded() const;

    // The largest pixel buffer (bytes) a picture was made with since the run began or the last reset:
    // a bound on what one draw may allocate, for tests.
    static size_t largestBuffer();
    static void resetLargestBuffer();
    // Bytes of the pixels and alpha masks that the pictures of this run hold now, and at most so far.
    static int64_t liveBytes();
    static int64_t peakLiveBytes();
    struct Held {
        std::atomic<int64_t> now{0}, peak{0};
    };

private:
    explicit Raster(SDL_Surface* s);
    void account() const;
    void restore() const;
    mutable SDL_Surface* surface_;
    int width_, height_;
    // While the pixels are let go: whether each pixel hits, row by row, 64 a word (empty when opaque).
    mutable std::vector<uint64_t> hits_;
    bool hitsAt(int x, int y) const;
    Remake remake_;
    // Uploaded at least once, and painted into after that (never lets go of its pixels then).
    mutable bool uploaded_ = false;
    bool painted_ = false;
    std::shared_ptr<Held> held_;
    mutable int64_t counted_ = 0;
    uint64_t uid_;
    uint64_t version_ = 1;
    mutable uint64_t dirtyBase_ = 1;
    mutable SDL_Rect dirty_{0, 0, 0, 0};
    bool opaque_ = false;
    mutable std::unique_ptr<Spans> spans_;
    mutable uint64_t spansVersion_ = 0;
    mutable uint64_t drawnVersion_ = 0;
    mutable uint64_t drawnInFrame_ = 0;
    mutable uint64_t lastDrawn_ = 0;
};

using RasterPtr = std::shared_ptr<Raster>;

}  // namespace engine
