#include "engine/core/Platform.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {

Platform::Platform(bool headless) {
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        log(std::string("[platform] SDL could not start: ") + SDL_GetError());
        return;
    }
    // SDL_image and SDL_ttf are opened by each run (engine/display/ImageApi.h, engine/text/TtfApi.h),
    // on a thread from the start of the run's first picture or text work.
    // Audio comes up with the sound system (it opens the mixer itself), after the first frame.
    ok_ = true;
}

Platform::~Platform() { SDL_Quit(); }

}  // namespace engine
