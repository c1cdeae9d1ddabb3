#pragma once
// The running app: the stage, the frame loop, lifecycle notices and the keys.
// A frame: input → timers and delayed calls due → clips advance, ENTER_FRAME and per-frame ticks,
// services (network, sound), then the key-value store writes the frame's saves → tweens → render.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/display/Geom.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Stage.h"
#include "engine/events/EventSource.h"

namespace engine {

class App : public EventSource {
public:
    explicit App(std::unique_ptr<Backend> backend, int frameRate = 30);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The app that is running (one at a time).
    static App* current();

    Stage& stage() { return *stage_; }
    const StagePtr& stagePtr() const { return stage_; }
    Backend& backend() { return *backend_; }
    TextureCache& textureCache() { return *cache_; }

    // One frame.
    void step();
    // Frames until quit() or the backend ends.
    void run();
    void quit() { running_ = false; }
    bool running() const { return running_; }

    // Per-frame service work (network polling, sound completion), run after the ticks.
    void addFrameHook(std::function<void()> fn) { hooks_.push_back(std::move(fn)); }

    // Input from the backend. Window pixels map to the design area, stretched both ways.
    Point toDesign(double px, double py) const;
    void pointerDown(double designX, double designY);
    void pointerMove(double designX, double designY);
    void pointerUp(double designX, double designY);
    // Key press: the stage's listeners by priority, then the default (the back key exits).
    void key(int keyCode);
    // Lifecycle: DEACTIVATE, ACTIVATE, EXITING on the app.
    void goBackground();
    void goForeground();
    bool inBackground() const { return background_; }
    // Ends the app as a user's exit would (EXITING first).
    void exitApp();
    // SIGTERM and SIGINT end the app at the start of the next frame as exitApp() does, so records
    // are written and the store and window are closed (the desktop app and the player call it).
    static void stopOnSignals();

    // Takes effect at the start of the next frame, so a start shows its first frame without waiting
    // for the window system to resize.
    void setFullScreen(bool on) { pendingFullScreen_ = on ? 1 : 0; }
    // Background colour behind the stage.
    uint32_t backgroundColor = 0x000000;
    // Frames rendered so far.
    unsigned long long frames() const { return frameIndex_; }
    // Renders the stage into the backend's renderer without presenting (screenshots).
    void render();

private:
    std::unique_ptr<Backend> backend_;
    StagePtr stage_;
    std::unique_ptr<TextureCache> cache_;
    std::vector<std::function<void()>> hooks_;
    bool running_ = true;
    bool background_ = false;
    bool exited_ = false;
    unsigned long long frameIndex_ = 0;
    int pendingFullScreen_ = -1;
};

}  // namespace engine
