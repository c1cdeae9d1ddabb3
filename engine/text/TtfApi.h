#pragma once
// The functions of SDL_ttf the app calls, as one table. The library is opened at run time by its names
// (LibraryLoad), so a start does not wait for it and the libraries it brings (FreeType, HarfBuzz and
// theirs): the font registry of each run opens it on a thread and takes the table when it first needs
// a font. A build made with NIMBLETON_LINK_TTF (a platform that links it in) fills the table when it
// is compiled.
//
// Without the library no font opens: text draws as nothing (one log line a run).
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/LibraryLoad.h"

#ifndef NIMBLETON_LINK_TTF
#define NIMBLETON_LINK_TTF 0
#endif

// clang-format off
#define NIMBLETON_TTF_FUNCTIONS(X) \
    X(TTF_Init) \
    X(TTF_Quit) \
    X(TTF_OpenFontIndex) \
    X(TTF_OpenFontIndexRW) \
    X(TTF_CloseFont) \
    X(TTF_GlyphIsProvided32) \
    X(TTF_GlyphMetrics32) \
    X(TTF_SetFontHinting) \
    X(TTF_SetFontStyle) \
    X(TTF_SetFontOutline) \
    X(TTF_SetFontScriptName) \
    X(TTF_SetFontDirection) \
    X(TTF_SizeUTF8) \
    X(TTF_FontAscent) \
    X(TTF_FontDescent) \
    X(TTF_RenderUTF8_Blended) \
    X(TTF_Linked_Version) \
    X(TTF_GetFreeTypeVersion) \
    X(TTF_GetHarfBuzzVersion)
// clang-format on

namespace engine {

struct TtfApi {
#define NIMBLETON_TTF_MEMBER(f) decltype(&::f) f = nullptr;
    NIMBLETON_TTF_FUNCTIONS(NIMBLETON_TTF_MEMBER)
#undef NIMBLETON_TTF_MEMBER

    static constexpr bool kLinkedIn = NIMBLETON_LINK_TTF != 0;

    // The names SDL_ttf goes by on the platforms we build for.
    static std::vector<std::string> defaultNames();
    // Starts filling `api` from the first of `names` that loads, and starts the library (TTF_Init) on
    // the loading thread; with NIMBLETON_LINK_TTF the names are not used and the table is filled at
    // once. `after`: a load still going whose thread opens this library next (see LibraryLoad).
    static std::unique_ptr<LibraryLoad> load(TtfApi& api, std::vector<std::string> names,
                                             LibraryLoad* after = nullptr);
};

}  // namespace engine
