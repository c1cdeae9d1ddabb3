#include "engine/backend/headless/HeadlessBackend.h"

#include <SDL_image.h>

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

HeadlessBackend::HeadlessBackend(int w, int h) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) log(std::string("[headless] software renderer failed: ") + SDL_GetError());
}

HeadlessBackend::~HeadlessBackend() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessBackend::savePng(const std::string& path) const {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log("[headless] cannot write " + path + ": " + IMG_GetError());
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
