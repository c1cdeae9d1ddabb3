/*
 * Fills the table of SDL_ttf functions, from addresses bound at compile time or by looking up each
 * name in the library opened at run time, then starts the library from the same callback.
 */
#include "engine/text/TtfApi.h"

namespace engine {

std::vector<std::string> TtfApi::defaultNames() {
    return {"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so", "libSDL2_ttf-2.0.0.dylib"};
}

std::unique_ptr<LibraryLoad> TtfApi::load(TtfApi& api, std::vector<std::string> names, LibraryLoad* after) {
    // The library counts its starts: each run's start is undone by that run's TTF_Quit.
    auto init = [&api] { return api.TTF_Init() == 0; };
#if NIMBLETON_LINK_TTF
    (void)names;
    (void)after;
    return std::make_unique<LibraryLoad>([&api, init](void*) {
#define NIMBLETON_TTF_LINKED(f) api.f = &::f;
        NIMBLETON_TTF_FUNCTIONS(NIMBLETON_TTF_LINKED)
#undef NIMBLETON_TTF_LINKED
        return init();
    });
#else
    return std::make_unique<LibraryLoad>(
        std::move(names),
        [&api, init](void* lib) {
            // One absent function does not stop the lookup of the others, but it makes the
            // callback answer false and keeps TTF_Init from being called, so init needs no null
            // check.
            bool all = true;
#define NIMBLETON_TTF_LOOKUP(f)                                             \
    api.f = reinterpret_cast<decltype(&::f)>(LibraryLoad::symbol(lib, #f)); \
    all = all && api.f != nullptr;
            NIMBLETON_TTF_FUNCTIONS(NIMBLETON_TTF_LOOKUP)
#undef NIMBLETON_TTF_LOOKUP
            return all && init();
        },
        after);
#endif
}

}  // namespace engine
