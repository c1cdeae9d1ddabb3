#include "game/privacy/elements/VelPicBase.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/VectorArt.h"
#include "engine/library/Library.h"

namespace nimbleton {

namespace {

struct PicArt {
    const char* name;
    const char* art;
};

// Each bitmap is drawn from an SVG of the library, once, at one pixel per design unit.
// In the order they are made ahead: the buttons' first, as nearly every popup has one.
constexpr PicArt kPics[] = {
    {"BmpBtnHoney", "privacy_bmp_btn_honey"}, {"BmpBgHoney", "privacy_bmp_bg_honey"},
    {"BmpBgDark", "privacy_bmp_bg_dark"},     {"BmpFlagUp", "privacy_bmp_flag_up"},
    {"BmpFlagDown", "privacy_bmp_flag_down"},
};
// A few milliseconds of rasterizing at most.
constexpr long kAheadPixels = 64 * 1024;
constexpr const char* kVecs[] = {"VecBgHoney", "VecBgBlue"};

const char* artOf(const std::string& name) {
    for (const auto& p : kPics) {
        if (name == p.name) return p.art;
    }
    return nullptr;
}

}  // namespace

VelPicBase& VelPicBase::INS() { return engine::run().state<VelPicBase>(); }

bool VelPicBase::isPicName(const std::string& name) { return artOf(name) != nullptr; }

bool VelPicBase::isVecName(const std::string& name) {
    for (const char* v : kVecs) {
        if (name == v) return true;
    }
    return false;
}

engine::BitmapDataPtr VelPicBase::getPic(const std::string& name) {
    const char* artId = artOf(name);
    if (!artId) return nullptr;
    if (auto it = bitmaps_.find(name); it != bitmaps_.end()) return it->second;
    auto art = engine::run().library().art(artId);
    if (!art) {
        // Not kept: the library may simply not be loaded yet.
        engine::log("[VelPicBase] the art \"" + std::string(artId) + "\" of \"" + name +
                    "\" is not in the library");
        return nullptr;
    }
    // A picture of its own, so that nothing drawn into the library's cache can change it.
    auto own = engine::VectorArt::fromSvg(art->svg(), std::string(artId) + ".svg", false);
    auto raster = own ? own->rasterAt(1.0) : nullptr;
    if (!raster) {
        engine::log("[VelPicBase] the art \"" + std::string(artId) + "\" could not be drawn");
        return nullptr;
    }
    auto data = std::make_shared<engine::BitmapData>(raster);
    bitmaps_[name] = data;
    return data;
}

bool VelPicBase::makeOneAhead() {
    for (const auto& p : kPics) {
        if (bitmaps_.count(p.name) || madeAhead_.count(p.name)) continue;
        madeAhead_.insert(p.name);
        // Large backgrounds are left to their first use: made whole, they would cost a frame.
        auto art = engine::run().library().art(p.art);
        if (!art) continue;
        auto [w, h] = art->pixelSize(0);
        if (long(w) * long(h) > kAheadPixels) continue;
        getPic(p.name);
        return false;
    }
    return true;
}

engine::MovieClipPtr VelPicBase::getVec(const std::string& name) {
    if (!isVecName(name)) return nullptr;
    auto& lib = engine::run().library();
    if (!lib.hasSymbol(name)) {
        engine::log("[VelPicBase] the clip \"" + name + "\" is not in the library");
        return nullptr;
    }
    return lib.createAs<engine::MovieClip>(name);
}

}  // namespace nimbleton
