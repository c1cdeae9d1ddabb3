#pragma once
// The language gallery: for each of the promotion client's 27 languages, one picture of its three
// labels (more games, new, install) fitted by the language manager into fields of the sizes the
// more-games list and the banner use, drawn as those screens place them. For looking at every
// language; tests check that every label fits its field.
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/display/Sprite.h"
#include "engine/text/TextField.h"

namespace play {

struct GalleryLabel {
    std::string name;            // "list header", "row install", ...
    engine::TextFieldPtr field;  // after fitting
    engine::Rect box;            // the field's box as placed, before the fit centred it, in stage units
};

struct GalleryPage {
    std::string suffix;                     // of the language file ("EN", "ARA")
    std::string longName;                   // the language's own name
    std::shared_ptr<engine::Sprite> scene;  // 1280 x 768
    std::vector<GalleryLabel> labels;
};

// Field sizes of the labels, in the units of the clip that holds them.
struct GallerySizes {
    // The more-games list: a 1280 x 960 skin pressed to 768 on the screen.
    static constexpr double HEADER_W = 640, HEADER_H = 90, HEADER_SIZE = 60;
    static constexpr double INSTALL_W = 240, INSTALL_H = 60, INSTALL_SIZE = 36;
    static constexpr double NEW_W = 120, NEW_H = 40, NEW_SIZE = 26;
    // The banner: 290 x 240.
    static constexpr double BANNER_LABEL_W = 250, BANNER_LABEL_H = 36, BANNER_LABEL_SIZE = 24;
    static constexpr double BANNER_TITLE_W = 250, BANNER_TITLE_H = 26, BANNER_TITLE_SIZE = 15;
};

// Builds the page of the language at the index of LocVELMORA's list (0 to 26), with a manager of
// its own switched to that language (the run's stored choice is left as it was).
GalleryPage buildGalleryPage(size_t languageIndex);
// Draws a page with the software renderer and writes it as PNG; false when that fails.
bool writeGalleryPage(const GalleryPage& page, const std::string& path);
// All 27 pages into dir as "<suffix>.png"; the paths written.
std::vector<std::string> writeLanguageGallery(const std::string& dir);

}  // namespace play
