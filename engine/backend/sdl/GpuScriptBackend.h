#pragma once
// The headless backend's frames, virtual time and scripted input, drawn by a GPU renderer into a
// hidden window (SDL's offscreen video driver gives one with OpenGL), so a script runs as on a
// device with a GPU. Each presented frame is read back into the headless picture, which screenshots
// and pixel() read.
#include "engine/backend/headless/HeadlessBackend.h"

namespace engine {

class GpuScriptBackend : public HeadlessBackend {
public:
    // Start SDL's video on the offscreen driver first; ok() is false (with a log line) without an
    // accelerated renderer there.
    GpuScriptBackend();
    ~GpuScriptBackend() override;
    bool ok() const { return gpu_ != nullptr; }

    SDL_Renderer* renderer() override { return gpu_; }
    SDL_Surface* softwareSurface() const override { return nullptr; }
    void present() override;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* gpu_ = nullptr;
};

}  // namespace engine
