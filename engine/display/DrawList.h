#pragma once
// A frame's drawing into a CPU picture as a list of commands, and what the last frame drew, so a
// frame redraws only the parts of the picture where its commands differ from the last frame's.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/display/Raster.h"

namespace engine {

struct DrawCommand {
    enum class Kind : uint8_t {
        Copy,         // raster's part onto dst, stretched when the sizes differ
        Transformed,  // raster's part through m (source pixels to target pixels)
        Fill,         // dst filled with col, source over destination
        Shape,        // the quad pts filled with col by the renderer
    };
    Kind kind = Kind::Fill;
    std::shared_ptr<const Raster> raster;  // held until drawn; the last frame keeps ids only
    // The picture the draw shows (raster, or the picture a glow halo is made from): marked drawn
    // unless something opaque drawn later hides all of the command.
    std::shared_ptr<const Raster> shows;
    uint64_t uid = 0, version = 0;
    SDL_Rect part{0, 0, 0, 0}, dst{0, 0, 0, 0};
    Matrix m;
    SDL_Color col{0, 0, 0, 0};
    SDL_FPoint pts[4]{};
    // Target pixels the command may change (within the target).
    SDL_Rect bounds{0, 0, 0, 0};
    // Every pixel of `bounds` is replaced, whatever was under it.
    bool covers = false;

    bool sameAs(const DrawCommand& o) const;
};

class FrameMemory {
public:
    // The disjoint rectangles of the target where `now` may draw other pixels than the last frame's
    // commands drew; all of the target when no last frame into this target (of this size) is known.
    std::vector<SDL_Rect> changed(const std::vector<DrawCommand>& now, const SDL_Surface* target) const;
    // Keeps the commands (without their pictures) as the last frame of the target.
    void remember(std::vector<DrawCommand> drawn, const SDL_Surface* target);
    // The next frame is drawn whole (the target was changed by something else).
    void forget() { target_ = nullptr; }
    // Pixels redrawn by the last frame, for tests and benchmarks.
    uint64_t pixelsDrawn() const { return pixelsDrawn_; }
    void notePixelsDrawn(uint64_t n) { pixelsDrawn_ = n; }

private:
    std::vector<DrawCommand> last_;
    const SDL_Surface* target_ = nullptr;
    int w_ = 0, h_ = 0;
    uint64_t pixelsDrawn_ = 0;
};

// A few disjoint rectangles of target pixels.
struct Pieces {
    static constexpr int kMax = 16;
    SDL_Rect r[kMax];
    int n = 0;
};
// The pieces less k; left as they were (false) when what is left takes more pieces than they hold.
bool subtract(Pieces& pieces, const SDL_Rect& k);

// Target pixels that command `index` replaces whatever was under them.
struct Occluder {
    size_t index;
    SDL_Rect r;
};
// The occluders of a frame's commands, in their order: all a command may change where it covers,
// else the opaque middle of a large picture copied at full alpha, stretched or not (known from the
// second frame a picture stays the same in, so a picture painted every frame is not looked at every
// frame). `frame` counts the frames drawn.
std::vector<Occluder> occludersOf(const std::vector<DrawCommand>& commands, uint64_t frame);

// A command that shows in a part, and the pieces of it that nothing opaque drawn later hides
// (pieces[first .. first + n)).
struct VisibleDraw {
    size_t index;
    uint32_t first, n;
};
// The commands that show in `part`, last first (out and pieces are cleared first).
void visibleIn(const SDL_Rect& part, const std::vector<DrawCommand>& commands,
               const std::vector<Occluder>& occluders, std::vector<VisibleDraw>& out,
               std::vector<SDL_Rect>& pieces);

// Pieces of translucent fills that show, below them, only an unscaled opaque picture drawn at full
// colour: those pieces are taken from the picture's pieces, and foldedFrom[p] (one for each of
// `pieces`, -1 for others) names the picture for a piece p of the fill, so both are drawn in one
// pass (blitDimmed) in the fill's place.
void foldFills(const std::vector<DrawCommand>& commands, std::vector<VisibleDraw>& visible,
               std::vector<SDL_Rect>& pieces, std::vector<int32_t>& foldedFrom);

// Disjoint rectangles covering the union of `rects` (within w × h); touching ones are merged.
std::vector<SDL_Rect> coalesce(std::vector<SDL_Rect> rects, int w, int h);

}  // namespace engine
