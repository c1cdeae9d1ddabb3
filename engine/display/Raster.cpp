/*
 * Holds a picture as 32-bit ARGB pixels that can be given up to save memory and brought back when
 * something reads them. dropPixels leaves a bit mask for hit tests, and surface() calls restore,
 * which makes the picture again through remake_. Painting raises version_ and widens a dirty box,
 * from which changedSince tells what part to upload until markUploaded starts a new box. The
 * version also tells spansForDraw when its list of visible runs is stale. Byte counts go to
 * counters shared by the run's pictures.
 */
#include "engine/display/Raster.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace engine {

namespace {
// Atomic, so pictures made on different threads still get different ids.
std::atomic<uint64_t> nextUid{1};
struct PixelBuffers {
    size_t largest = 0;
    // Shared with the pictures, which may outlive the run's state.
    std::shared_ptr<Raster::Held> held = std::make_shared<Raster::Held>();
};
}  // namespace

// Takes ownership of s, which must not be null; create and adopt check that first.
Raster::Raster(SDL_Surface* s)
    : surface_(s), width_(s->w), height_(s->h), held_(run().state<PixelBuffers>().held), uid_(nextUid++) {
    size_t& largest = run().state<PixelBuffers>().largest;
    largest = std::max(largest, size_t(s->h) * size_t(s->pitch));
    account();
}

size_t Raster::largestBuffer() { return run().state<PixelBuffers>().largest; }

void Raster::resetLargestBuffer() { run().state<PixelBuffers>().largest = 0; }

int64_t Raster::liveBytes() { return run().state<PixelBuffers>().held->now.load(); }

int64_t Raster::peakLiveBytes() { return run().state<PixelBuffers>().held->peak.load(); }

Raster::~Raster() {
    // The surface may be null here after a drop, which SDL_FreeSurface accepts. Taking off
    // counted_ removes exactly what account last added.
    SDL_FreeSurface(surface_);
    held_->now -= counted_;
}

void Raster::account() const {
    int64_t now = int64_t(hits_.capacity() * sizeof(uint64_t));
    if (surface_) now += int64_t(surface_->h) * surface_->pitch;
    // Only the difference from the last count is added, so calling this again without a change
    // adds nothing. A 100 x 100 picture with a pitch of 400 counts 40000 bytes; dropped to a mask
    // of 157 words it counts 1256, and the total falls by 38744.
    const int64_t total = held_->now += now - counted_;
    counted_ = now;
    int64_t peak = held_->peak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (total > peak && !held_->peak.compare_exchange_weak(peak, total)) {
    }
}

SDL_Surface* Raster::surface() const {
    if (!surface_) restore();
    return surface_;
}

// Restoring has to come before remake_ is cleared, as restore needs it. Without remake_,
// dropPixels refuses from then on.
void Raster::keepPixels() {
    if (!surface_) restore();
    remake_ = nullptr;
}

// Refuses unless the pixels can be made again and nobody has painted on them since an upload. An
// opaque picture keeps an empty mask, which hitsAt reads as a hit everywhere.
bool Raster::dropPixels() const {
    if (!surface_ || !remake_ || painted_) return false;
    hits_.clear();
    if (!opaque_) {
        // One bit per pixel, rounded up to whole words: 10 x 10 pixels need (100 + 63) / 64 = 2
        // words. Pixel (4, 7) is bit 74, found in word 1 at bit 10.
        const size_t words = (size_t(width_) * size_t(height_) + 63) / 64;
        hits_.assign(words, 0);
        size_t i = 0;
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                          y * surface_->pitch);
            for (int x = 0; x < width_; ++x, ++i)
                if ((row[x] >> 24) > kHitAlpha) hits_[i >> 6] |= uint64_t(1) << (i & 63);
        }
    }
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    spans_.reset();
    account();
    return true;
}

void Raster::restore() const {
    RasterPtr again = remake_ ? remake_() : nullptr;
    if (again && again->surface_ && again->width_ == width_ && again->height_ == height_) {
        // Takes the surface out of the new picture, so its destructor does not free it. Its count
        // is corrected before this one's, or the bytes would be counted twice.
        surface_ = std::exchange(again->surface_, nullptr);
        again->account();
    } else {
        // The texture still shows the picture; what reads the pixels gets its outline, in black.
        log("[display] a picture of " + std::to_string(width_) + " x " + std::to_string(height_) +
            " could not be made again");
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            // Without memory for the pixels nothing can draw or read them: stop here rather than hand
            // out a null picture that every reader would have to check.
            log("[display] out of memory for a picture's pixels");
            std::abort();
        }
        for (int y = 0; y < height_; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch);
            // Asks hitsAt, not hits, which would now read the blank surface. The mask must
            // therefore live until this loop is done.
            for (int x = 0; x < width_; ++x) row[x] = hitsAt(x, y) ? 0xFF000000u : 0u;
        }
    }
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_BLEND);
    // Swapping gives the memory back; clear() would keep the capacity, which account counts.
    std::vector<uint64_t>().swap(hits_);
    account();
}

std::shared_ptr<Raster> Raster::create(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, 0);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    return std::shared_ptr<Raster>(new Raster(s));
}

// Owns s from the call on, even when it returns null: a failed conversion has already freed it.
// The pixel loops here need this one format, with alpha in the top byte.
std::shared_ptr<Raster> Raster::adopt(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!c) return nullptr;
        s = c;
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    return std::shared_ptr<Raster>(new Raster(s));
}

bool Raster::noteOpacity() {
    const SDL_Surface* s = surface();
    opaque_ = true;
    for (int y = 0; y < s->h && opaque_; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        uint32_t all = 0xFF000000u;
        // ANDing a row leaves alpha 255 only if every pixel has it; a single 128 brings it down.
        // The result holds until the next touch.
        for (int x = 0; x < s->w; ++x) all &= row[x];
        opaque_ = (all & 0xFF000000u) == 0xFF000000u;
    }
    return opaque_;
}

// Null means there are no spans for this draw. A version first drawn in frame 10 gives null
// throughout that frame, is scanned when drawn in frame 11 and comes from the cache after that.
// The pointer lasts until the spans are dropped.
const Raster::Spans* Raster::spansForDraw() const {
    if (spans_ && spansVersion_ == version_) return spans_.get();
    if (drawnVersion_ != version_) {
        drawnVersion_ = version_;
        drawnInFrame_ = lastDrawn_;
        return nullptr;
    }
    // Drawn again in the frame it changed in (a picture across several bands of the frame, or drawn
    // twice): not yet known to stay, so not worth a scan.
    if (drawnInFrame_ == lastDrawn_) return nullptr;
    const SDL_Surface* s = surface();
    if (!spans_) spans_ = std::make_unique<Spans>();
    spans_->spans.clear();
    // One entry more than there are rows, so the spans of row y run from rowStart[y] up to
    // rowStart[y + 1], the last row included.
    spans_->rowStart.assign(size_t(s->h) + 1, 0);
    for (int y = 0; y < s->h; ++y) {
        spans_->rowStart[y] = uint32_t(spans_->spans.size());
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w;) {
            uint32_t a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            // A run is either wholly opaque or wholly translucent: alphas 0, 255, 255, 128, 0 give
            // {1, 2, true} and {3, 1, false}.
            bool op = a == 255;
            int start = x;
            while (x < s->w && (row[x] >> 24) != 0 && ((row[x] >> 24) == 255) == op) ++x;
            spans_->spans.push_back({start, x - start, op});
        }
    }
    spans_->rowStart[s->h] = uint32_t(spans_->spans.size());
    const int shift = Spans::kBlockShift;
    spans_->blockCols = (s->w + Spans::kBlock - 1) >> shift;
    spans_->blockRows = (s->h + Spans::kBlock - 1) >> shift;
    spans_->blocks.assign(size_t(spans_->blockCols) * size_t(spans_->blockRows), 0);
    for (int y = 0; y < s->h; ++y) {
        // Row y belongs to its own block row and, as the row after it, to the one above.
        const int by0 = std::max(0, y - 1) >> shift, by1 = y >> shift;
        for (uint32_t i = spans_->rowStart[y]; i < spans_->rowStart[y + 1]; ++i) {
            const Span& sp = spans_->spans[i];
            // Columns get the same one-pixel margin as rows. A block left at 0 thus has no visible
            // pixel in itself, in the column to its right or in the row below.
            const int bx0 = std::max(0, sp.x - 1) >> shift, bx1 = (sp.x + sp.len - 1) >> shift;
            for (int by = by0; by <= by1; ++by)
                std::fill_n(spans_->blocks.begin() + by * spans_->blockCols + bx0, bx1 - bx0 + 1, uint8_t(1));
        }
    }
    spansVersion_ = version_;
    return spans_.get();
}

void Raster::touch() {
    // Painted into: the pixels are this picture's own from now on.
    if (!surface_) restore();
    // Painting before the first upload still counts as making the picture, so it does not stop a
    // later drop.
    painted_ = painted_ || uploaded_;
    opaque_ = false;
    ++version_;
    dirtyBase_ = version_;  // nothing partial to offer: full upload
    dirty_ = {0, 0, 0, 0};
}

// An area wholly outside the picture changes nothing, not even the version. Otherwise the dirty
// box grows to hold both areas: {0, 0, 2, 2} and {8, 4, 1, 1} give {0, 0, 9, 5}.
void Raster::touch(const SDL_Rect& r) {
    SDL_Rect clip{0, 0, width_, height_}, part;
    if (!SDL_IntersectRect(&r, &clip, &part)) return;
    if (!surface_) restore();
    painted_ = painted_ || uploaded_;
    opaque_ = false;
    if (dirty_.w == 0 || dirty_.h == 0) {
        dirty_ = part;
    } else {
        int x0 = std::min(dirty_.x, part.x), y0 = std::min(dirty_.y, part.y);
        int x1 = std::max(dirty_.x + dirty_.w, part.x + part.w),
            y1 = std::max(dirty_.y + dirty_.h, part.y + part.h);
        dirty_ = {x0, y0, x1 - x0, y1 - y0};
    }
    ++version_;
}

// False means there is no partial area to offer, not that nothing changed; the version tells that.
// After touch() makes version 6 and touch(r) version 7, a holder of 5 gets false and a holder of 6
// gets r.
bool Raster::changedSince(uint64_t since, SDL_Rect& region) const {
    if (since < dirtyBase_ || dirty_.w == 0) return false;
    region = dirty_;
    return true;
}

void Raster::markUploaded() const {
    uploaded_ = true;
    dirtyBase_ = version_;
    dirty_ = {0, 0, 0, 0};
}

// Brings dropped pixels back, unlike hits, which can answer from the mask.
uint32_t Raster::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const SDL_Surface* s = surface();
    auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

bool Raster::hits(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    if (surface_) return (pixel(x, y) >> 24) > kHitAlpha;
    return hitsAt(x, y);
}

// Needs a point inside the picture and the mask left by a drop; while the pixels are held, an
// empty mask says nothing about them.
bool Raster::hitsAt(int x, int y) const {
    if (hits_.empty()) return true;  // opaque
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    return (hits_[i >> 6] >> (i & 63)) & 1;
}

void Raster::setPixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    SDL_Surface* s = surface();
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    reinterpret_cast<uint32_t*>(row)[x] = argb;
    // Marks the change after the write; this also clears opaque_, whatever alpha was written.
    touch(SDL_Rect{x, y, 1, 1});
}

}  // namespace engine
