#pragma once
// Frames drawn by SDL's software renderer into a 1280 × 768 picture, with virtual time (frame n is
// at n × 1000 / frame rate ms exactly) and no input but what a script gives.
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/DesignArea.h"

namespace engine {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int width = design::WIDTH, int height = design::HEIGHT);
    ~HeadlessBackend() override;

    SDL_Renderer* renderer() override { return renderer_; }
    int outputWidth() const override { return surface_->w; }
    int outputHeight() const override { return surface_->h; }
    bool pumpEvents(App& app) override { return true; }
    void present() override { SDL_RenderPresent(renderer_); }
    double frameTimeMs(int frameRate, unsigned long long frameIndex) override {
        return double(frameIndex) * 1000.0 / frameRate;
    }
    bool headless() const override { return true; }
    SDL_Surface* softwareSurface() const override { return surface_; }

    SDL_Surface* surface() const { return surface_; }
    // Writes the last rendered frame as a PNG; false (and a log line) when it cannot.
    bool savePng(const std::string& path) const;
    uint32_t pixel(int x, int y) const;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    void* pixels_ = nullptr;  // the frame's own memory (see the constructor), or none
    size_t pixelBytes_ = 0;
};

}  // namespace engine
