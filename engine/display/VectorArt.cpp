#include "engine/display/VectorArt.h"

#include <SDL_image.h>

#include <cmath>
#include <regex>

#include "engine/core/Log.h"

namespace engine {

namespace {
uint64_t& counter() {
    static uint64_t n = 0;
    return n;
}
int stepIndex(double scale) {
    scale = std::clamp(scale, 1.0 / 16, 8.0);
    return int(std::ceil(std::log2(scale) * 4 - 1e-9));
}
}  // namespace

uint64_t VectorArt::rasterizations() { return counter(); }

double VectorArt::scaleStep(double scale) { return std::pow(2.0, stepIndex(scale) / 4.0); }

std::shared_ptr<VectorArt> VectorArt::fromSvg(const std::string& svg, const std::string& origin, bool probe) {
    auto art = std::shared_ptr<VectorArt>(new VectorArt());
    art->svg_ = svg;
    art->origin_ = origin;
    static const std::regex vb(R"(viewBox\s*=\s*["']\s*([-\d.eE]+)[\s,]+([-\d.eE]+)[\s,]+([-\d.eE]+)[\s,]+([-\d.eE]+)\s*["'])");
    std::smatch m;
    if (svg.find("<svg") == std::string::npos || !std::regex_search(svg, m, vb)) {
        log("[library] SVG without <svg> and viewBox in " + origin);
        return nullptr;
    }
    art->bounds_ = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    if (art->bounds_.width <= 0 || art->bounds_.height <= 0) {
        log("[library] SVG with an empty viewBox in " + origin);
        return nullptr;
    }
    if (!probe) return art;
    // A tiny rasterization checks that the SVG parses without paying for a full picture.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* tiny = rw ? IMG_LoadSizedSVG_RW(rw, 2, 2) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (tiny) SDL_FreeSurface(tiny);
    if (!tiny) {
        log("[library] SVG does not parse in " + origin);
        return nullptr;
    }
    return art;
}

RasterPtr VectorArt::rasterize(double scale) {
    int w = std::max(1, int(std::ceil(bounds_.width * scale)));
    int h = std::max(1, int(std::ceil(bounds_.height * scale)));
    SDL_RWops* rw = SDL_RWFromConstMem(svg_.data(), int(svg_.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    ++counter();
    if (!s) return nullptr;
    return Raster::adopt(s);
}

RasterPtr VectorArt::rasterAt(double scale) {
    int idx = stepIndex(scale);
    auto it = rasters_.find(idx);
    if (it != rasters_.end()) return it->second;
    RasterPtr r = rasterize(std::pow(2.0, idx / 4.0));
    if (r) rasters_[idx] = r;
    return r;
}

int VectorArt::alphaAt(double lx, double ly) {
    RasterPtr r = rasterAt(1.0);
    if (!r) return 0;
    int px = int((lx - bounds_.x) * r->width() / bounds_.width);
    int py = int((ly - bounds_.y) * r->height() / bounds_.height);
    return int(r->pixel(px, py) >> 24);
}

}  // namespace engine
