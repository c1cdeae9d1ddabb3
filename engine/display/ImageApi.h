#pragma once
// The functions of SDL_image the app calls, as one table. The library is opened at run time by its
// names (LibraryLoad), so a start does not wait for it and the dozen image-format libraries it brings:
// each run opens it on a thread and takes the table once the load is over. A build made with
// NIMBLETON_LINK_IMAGE (a platform that links it in) fills the table when it is compiled.
//
// Without the library every picture fails to load or save as a broken file does (one log line a run).
#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/LibraryLoad.h"

#ifndef NIMBLETON_LINK_IMAGE
#define NIMBLETON_LINK_IMAGE 0
#endif

// clang-format off
#define NIMBLETON_IMAGE_FUNCTIONS(X) \
    X(IMG_Init) \
    X(IMG_Quit) \
    X(IMG_Load_RW) \
    X(IMG_LoadSizedSVG_RW) \
    X(IMG_SavePNG)
// clang-format on

namespace engine {

struct ImageApi {
#define NIMBLETON_IMAGE_MEMBER(f) decltype(&::f) f = nullptr;
    NIMBLETON_IMAGE_FUNCTIONS(NIMBLETON_IMAGE_MEMBER)
#undef NIMBLETON_IMAGE_MEMBER

    static constexpr bool kLinkedIn = NIMBLETON_LINK_IMAGE != 0;

    // The names SDL_image goes by on the platforms we build for.
    static std::vector<std::string> defaultNames();
    // Starts filling `api` (with the library's one-time set-up) from the first of `names` that loads;
    // with NIMBLETON_LINK_IMAGE the names are not used and the table is filled at once.
    static std::unique_ptr<LibraryLoad> load(ImageApi& api, std::vector<std::string> names);

    // The current run's table, waiting for the load to end; null when the library is missing.
    static const ImageApi* get();
    // Begins the current run's load on its thread without waiting (the first get() begins it
    // otherwise); the run's font library is opened next on the same thread. Threads the frame thread
    // starts while a library is being opened wait for that, so a start begins its own threads first.
    static void start();
    // Tests: the names the current run opens the library by (before its load begins).
    static void useLibraryNames(std::vector<std::string> names);
};

// The calls of the app, through the run's table. Without the library: null or -1, with SDL's error
// set, and a source given to IMG_Load_RW to free is freed all the same.
namespace image {
SDL_Surface* load(SDL_RWops* src, bool freeSrc);
SDL_Surface* loadSizedSvg(SDL_RWops* src, int width, int height);
int savePng(SDL_Surface* surface, const char* file);
}  // namespace image

}  // namespace engine
