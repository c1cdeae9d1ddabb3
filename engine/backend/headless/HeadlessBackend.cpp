#include "engine/backend/headless/HeadlessBackend.h"

#include <sys/mman.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/display/ImageApi.h"

namespace engine {

namespace {
constexpr size_t kLargePage = size_t(2) << 20;

// Zeroed memory for a frame, aligned to and advised into large pages where the system has them, so
// the first frame, which touches every pixel, takes a couple of page faults instead of a thousand.
// `bytes` comes back rounded up to whole large pages; nullptr when no memory could be mapped.
void* mapFrameMemory(size_t& bytes) {
    bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* m = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto* base = static_cast<uint8_t*>(m);
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kLargePage - 1) &
                                               ~uintptr_t(kLargePage - 1));
    // The slack before and after the aligned block goes back.
    if (aligned > base) munmap(base, size_t(aligned - base));
    size_t tail = size_t(base + bytes + kLargePage - (aligned + bytes));
    if (tail) munmap(aligned + bytes, tail);
#ifdef MADV_HUGEPAGE
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return aligned;
}
}  // namespace

HeadlessBackend::HeadlessBackend(int w, int h) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (w > 0 && h > 0) {
        pixelBytes_ = size_t(w) * size_t(h) * 4;
        pixels_ = mapFrameMemory(pixelBytes_);
    }
    if (pixels_)
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) log(std::string("[headless] software renderer failed: ") + SDL_GetError());
}

HeadlessBackend::~HeadlessBackend() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (pixels_) munmap(pixels_, pixelBytes_);
}

bool HeadlessBackend::savePng(const std::string& path) const {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // The PNG writer takes bytes in R, G, B, A order and would copy the frame to get them: the frame's
    // red and blue are swapped in place for the write and back after, so no second frame is held.
    auto swapRedBlue = [this] {
        for (int y = 0; y < surface_->h; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch);
            for (int x = 0; x < surface_->w; ++x) {
                const uint32_t p = row[x];
                row[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            }
        }
    };
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(surface_->pixels, surface_->w, surface_->h, 32,
                                                           surface_->pitch, SDL_PIXELFORMAT_ABGR8888);
    if (view) swapRedBlue();
    const bool ok = engine::image::savePng(view ? view : surface_, path.c_str()) == 0;
    if (view) {
        swapRedBlue();
        SDL_FreeSurface(view);
    }
    if (!ok) {
        log("[headless] cannot write " + path + ": " + SDL_GetError());
        return false;
    }
    return true;
}

uint32_t HeadlessBackend::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace engine
