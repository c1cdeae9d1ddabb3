/*
 * Draws scripted frames with a GPU renderer and copies each one into the picture inherited from
 * the base class, where screenshots and pixel reads find it.
 */
#include "engine/backend/sdl/GpuScriptBackend.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

GpuScriptBackend::GpuScriptBackend() {
    window_ = SDL_CreateWindow("nimbleton", 0, 0, outputWidth(), outputHeight(), SDL_WINDOW_HIDDEN);
    if (window_) gpu_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    // A renderer that reports itself as software, or cannot be queried, is dropped, so ok() holds
    // only for an accelerated one.
    if (gpu_ && (SDL_GetRendererInfo(gpu_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE))) {
        SDL_DestroyRenderer(gpu_);
        gpu_ = nullptr;
    }
    if (!gpu_) log(std::string("[gpu] no accelerated renderer in a hidden window: ") + SDL_GetError());
}

GpuScriptBackend::~GpuScriptBackend() {
    if (gpu_) SDL_DestroyRenderer(gpu_);
    if (window_) SDL_DestroyWindow(window_);
}

void GpuScriptBackend::present() {
    SDL_Surface* s = surface();
    // Read before presenting, since SDL leaves the back buffer's contents undefined afterwards.
    if (SDL_RenderReadPixels(gpu_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0)
        log(std::string("[gpu] the frame could not be read back: ") + SDL_GetError());
    SDL_RenderPresent(gpu_);
}

}  // namespace engine
