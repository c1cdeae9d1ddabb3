/*
 * Runs the app in a real window, timed by SDL's millisecond clock. In each turn of the app's loop
 * the frame's time is read, the event queue is drained into the app in design units, the frame is
 * presented, and pace() sleeps off what is left of its share. Window and renderer are made once in
 * the constructor and used by all the rest; lastFrame_ carries the pacing from one frame to the
 * next.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include "engine/core/App.h"
#include "engine/core/DesignArea.h"
#include "engine/core/Log.h"
#include "engine/display/TextureCache.h"

namespace engine {

SdlBackend::SdlBackend(const std::string& title, int w, int h) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Makes Android deliver its back button as the SDLK_AC_BACK key, which pumpEvents() passes to
    // the app, instead of leaving the activity at once.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Fingers are handled by their own events below; without this SDL would also report each touch
    // as a mouse, and one tap would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log(std::string("[sdl] no window: ") + SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) log(std::string("[sdl] no renderer: ") + SDL_GetError());
    start_ = lastFrame_ = SDL_GetTicks64();
}

SdlBackend::~SdlBackend() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

int SdlBackend::outputWidth() const {
    // The design size stands in while there is no renderer to ask.
    int w = design::WIDTH, h = design::HEIGHT;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlBackend::outputHeight() const {
    int w = design::WIDTH, h = design::HEIGHT;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Real elapsed time, whatever the rate and index: after a slow frame the clock jumps ahead instead
// of falling behind.
double SdlBackend::frameTimeMs(int, unsigned long long) { return double(SDL_GetTicks64() - start_); }

void SdlBackend::pace(int frameRate) {
    // Whole milliseconds, rounded down: 30 frames a second gives 33 ms, 60 gives 16. A rate of
    // zero or less counts as 30, which also avoids dividing by zero.
    Uint64 frameMs = 1000 / Uint64(frameRate > 0 ? frameRate : 30);
    Uint64 now = SDL_GetTicks64();
    if (now - lastFrame_ < frameMs) SDL_Delay(Uint32(frameMs - (now - lastFrame_)));
    // Taken after the sleep, so the next frame is measured from here and a late frame is not made
    // up by shorter ones.
    lastFrame_ = SDL_GetTicks64();
}

void SdlBackend::setFullScreen(bool on) {
    if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlBackend::pumpEvents(App& app) {
    SDL_Event e;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    auto mouse = [&](int mx, int my) {
        // Mouse positions come in window units, which differ from renderer pixels on dense screens.
        return design::fromWindow(mx, my, winW, winH);
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                app.exitApp();
                // Later events stay in the queue; App::step() stops its loop on false but still
                // finishes the current frame.
                return false;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = true;
                app.pointerDown(mouse(e.button.x, e.button.y).x, mouse(e.button.x, e.button.y).y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                app.pointerMove(mouse(e.motion.x, e.motion.y).x, mouse(e.motion.x, e.motion.y).y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = false;
                app.pointerUp(mouse(e.button.x, e.button.y).x, mouse(e.button.x, e.button.y).y);
                break;
            case SDL_FINGERDOWN: {
                // Finger positions are fractions of the window, hence the 1 × 1 size: (0.5, 0.5)
                // becomes (640, 384).
                Point p = design::fromWindow(e.tfinger.x, e.tfinger.y, 1, 1);
                app.pointerDown(p.x, p.y);
                break;
            }
            case SDL_FINGERMOTION: {
                Point p = design::fromWindow(e.tfinger.x, e.tfinger.y, 1, 1);
                app.pointerMove(p.x, p.y);
                break;
            }
            case SDL_FINGERUP: {
                Point p = design::fromWindow(e.tfinger.x, e.tfinger.y, 1, 1);
                app.pointerUp(p.x, p.y);
                break;
            }
            case SDL_KEYDOWN:
                // A held key counts once; otherwise holding Back would send the app a stream of
                // presses.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    app.key(Keys::BACK);
                else if (e.key.keysym.sym == SDLK_MENU || e.key.keysym.sym == SDLK_APPLICATION)
                    app.key(Keys::MENU);
                else if (e.key.keysym.sym == SDLK_AC_SEARCH)
                    app.key(Keys::SEARCH);
                else if (e.key.keysym.sym == SDLK_F11)
                    setFullScreen(!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP));
                else
                    app.key(int(e.key.keysym.sym));
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                app.goBackground();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                app.goForeground();
                break;
            case SDL_APP_TERMINATING:
                app.exitApp();
                return false;
            case SDL_RENDER_DEVICE_RESET:
                // The renderer lost its textures: pictures are uploaded again when next drawn (made
                // again first where only the texture held their pixels).
                log("[sdl] the renderer was reset; pictures are uploaded again");
                app.textureCache().reset();
                break;
            case SDL_WINDOWEVENT:
                // Minimising can bring a focus loss as well; goBackground() and goForeground()
                // ignore a repeat, so the app's listeners hear of each change once.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    app.goBackground();
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                         e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    app.goForeground();
                break;
            default:
                break;
        }
    }
    // A handler above may have ended the app, as the back key does by default.
    return app.running();
}

}  // namespace engine
