#include "engine/core/Platform.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/text/FontRegistry.h"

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
    // SDL_image is opened by each run (engine/display/ImageApi.h), on a thread from the start of the
    // run's first picture work.
    if (TTF_Init() != 0) log(std::string("[platform] fonts could not start: ") + TTF_GetError());
    // Audio comes up with the sound system (it opens the mixer itself), after the first frame.
    ok_ = true;
}

Platform::~Platform() {
    // Open fonts belong to this start of the font library.
    run().fonts().setFolder(run().fonts().folder());
    TTF_Quit();
    SDL_Quit();
}

}  // namespace engine
