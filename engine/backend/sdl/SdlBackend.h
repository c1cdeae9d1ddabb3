#pragma once
// The real window: an accelerated renderer where available, software otherwise; mouse and touch as
// the pointer; Escape or AC Back as the back key; minimise or focus loss as going to the background.
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/DesignArea.h"

namespace engine {

class SdlBackend : public Backend {
public:
    // Opens the window; ok() is false (with a log line) when no display is available.
    SdlBackend(const std::string& title, int width = design::WIDTH, int height = design::HEIGHT);
    ~SdlBackend() override;
    bool ok() const { return renderer_ != nullptr; }

    SDL_Renderer* renderer() override { return renderer_; }
    int outputWidth() const override;
    int outputHeight() const override;
    bool pumpEvents(App& app) override;
    void present() override { SDL_RenderPresent(renderer_); }
    double frameTimeMs(int frameRate, unsigned long long frameIndex) override;
    void pace(int frameRate) override;
    bool headless() const override { return false; }
    void setFullScreen(bool on) override;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Uint64 start_ = 0;
    Uint64 lastFrame_ = 0;
    bool mouseDown_ = false;
};

}  // namespace engine
