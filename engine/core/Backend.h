#pragma once
// Where frames go and input comes from: a real window, or a picture in memory with virtual time.
#include <SDL.h>

namespace engine {

class App;

class Backend {
public:
    virtual ~Backend() = default;
    virtual SDL_Renderer* renderer() = 0;
    // Output size in pixels.
    virtual int outputWidth() const = 0;
    virtual int outputHeight() const = 0;
    // Delivers pending input and lifecycle notices to the app. Returns false once the app should end.
    virtual bool pumpEvents(App& app) = 0;
    virtual void present() = 0;
    // The time of the frame about to run, in ms since start.
    virtual double frameTimeMs(int frameRate, unsigned long long frameIndex) = 0;
    // Waits (real backends only) until the next frame is due.
    virtual void pace(int frameRate) {}
    virtual bool headless() const = 0;
    // The picture the renderer draws into when it is SDL's software renderer over a known surface.
    virtual SDL_Surface* softwareSurface() const { return nullptr; }
    virtual void setFullScreen(bool on) {}
};

}  // namespace engine
