#include "engine/core/App.h"

#include <signal.h>

#include <csignal>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"

namespace engine {

namespace {
App* g_current = nullptr;
}

App* App::current() { return g_current; }

App::App(std::unique_ptr<Backend> backend, int frameRate) : backend_(std::move(backend)) {
    engine::run().clock().reset();
    engine::run().clock().setFrameRate(frameRate);
    Tween::clearAll();
    stage_ = Stage::create();
    stage_->frameRate = frameRate;
    cache_ = std::make_unique<TextureCache>(backend_->renderer());
    g_current = this;
}

App::~App() {
    if (g_current == this) g_current = nullptr;
    stage_->removeChildren();
    Tween::clearAll();
    engine::run().clock().reset();
    cache_.reset();
}

Point App::toDesign(double px, double py) const {
    return design::fromWindow(px, py, backend_->outputWidth(), backend_->outputHeight());
}

void App::pointerDown(double x, double y) { stage_->pointerDown(x, y); }
void App::pointerMove(double x, double y) { stage_->pointerMove(x, y); }
void App::pointerUp(double x, double y) { stage_->pointerUp(x, y); }

void App::key(int keyCode) {
    bool doDefault = stage_->keyDown(keyCode);
    if (doDefault && keyCode == Keys::BACK) exitApp();
}

void App::goBackground() {
    if (background_) return;
    background_ = true;
    dispatchEvent(Event::DEACTIVATE);
}

void App::goForeground() {
    if (!background_) return;
    background_ = false;
    dispatchEvent(Event::ACTIVATE);
}

void App::exitApp() {
    if (!exited_) {
        exited_ = true;
        dispatchEvent(Event::EXITING);
    }
    running_ = false;
}

namespace {
// Set from a signal handler, read by the frame loop: a process-wide flag is all a handler may touch.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int sig) { gStopSignal = sig; }
}  // namespace

void App::stopOnSignals() {
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void App::step() {
    if (gStopSignal && !exited_) {
        log("[app] ending on signal " + std::to_string(int(gStopSignal)));
        gStopSignal = 0;
        exitApp();
        return;
    }
    if (pendingFullScreen_ >= 0) {
        backend_->setFullScreen(pendingFullScreen_ == 1);
        pendingFullScreen_ = -1;
    }
    Clock& clock = engine::run().clock();
    clock.setNow(backend_->frameTimeMs(clock.frameRate(), frameIndex_));
    if (!backend_->pumpEvents(*this)) running_ = false;
    clock.runDue();
    // Clips of the tree advance; a frame action may change the tree, so the list is taken first.
    std::vector<std::shared_ptr<DisplayObject>> all;
    stage_->collect(all);
    for (auto& o : all) {
        if (o->stage()) o->advanceFrame();
    }
    for (auto& o : enterFrameListeners()) {
        Event e(Event::ENTER_FRAME);
        o->EventSource::dispatchEvent(e);
    }
    clock.runTicks();
    for (size_t i = 0; i < hooks_.size(); ++i) hooks_[i]();
    // The frame's saves reach the disk together: at most one write a frame.
    Run::current().store().flushChanges();
    Tween::updateAll(clock.nowMs());
    clock.countFrame();
    render();
    backend_->present();
    if (frameIndex_ % 10 == 0) {
        cache_->purge();
        // Art not drawn for two thirds of a second (a screen left, or one hidden under an opaque
        // one) goes back to the disk cache; it is read again if it shows again.
        if (cache_->frame() > 20) engine::run().library().releaseIdleArt(cache_->frame() - 20);
    }
    ++frameIndex_;
}

void App::render() {
    SDL_Renderer* r = backend_->renderer();
    RenderContext ctx(r, *cache_);
    ctx.softwareTarget = backend_->softwareSurface();
    if (ctx.softwareTarget) {
        // Only what changed since the last frame is drawn again.
        ctx.memory = &cache_->screenMemory();
        // Left out when the first picture of the frame is opaque and covers the screen.
        ctx.clearFirst(0xFF000000u | (backgroundColor & 0xFFFFFFu));
    } else {
        SDL_SetRenderDrawColor(r, (backgroundColor >> 16) & 255, (backgroundColor >> 8) & 255,
                               backgroundColor & 255, 255);
        SDL_RenderClear(r);
    }
    cache_->nextFrame();
    Matrix out = Matrix::scale(backend_->outputWidth() / Stage::DESIGN_WIDTH,
                               backend_->outputHeight() / Stage::DESIGN_HEIGHT);
    stage_->render(ctx, out, ColorTransform{});
    ctx.finish();
}

void App::run() {
    while (running_) {
        step();
        backend_->pace(engine::run().clock().frameRate());
    }
}

}  // namespace engine
