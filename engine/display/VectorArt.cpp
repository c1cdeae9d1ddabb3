#include "engine/display/VectorArt.h"

#include <SDL_image.h>

#include <cmath>
#include <regex>

#include "engine/core/Log.h"
#include "engine/store/AppFolders.h"

#include <cstring>
#include <fstream>
#include <functional>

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

namespace {
// Large pictures (backgrounds) are kept on disk once rasterized, so later starts show the first
// frame without rasterizing them again. The key is the SVG text and the pixel size.
constexpr int kCacheMinPixels = 256 * 256;
constexpr uint32_t kCacheMagic = 0x4E52430Au;  // "NRC\n"

bool g_diskCache = false;

std::filesystem::path cachePath(const std::string& svg, int w, int h) {
    size_t hash = std::hash<std::string>{}(svg);
    char name[64];
    std::snprintf(name, sizeof name, "%016zx_%dx%d.raw", hash, w, h);
    return AppFolders::storage() / "rastercache" / name;
}

RasterPtr readCached(const std::filesystem::path& p, int w, int h) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return nullptr;
    uint32_t head[3] = {0, 0, 0};
    if (!f.read(reinterpret_cast<char*>(head), sizeof head) || head[0] != kCacheMagic || int(head[1]) != w ||
        int(head[2]) != h)
        return nullptr;
    auto r = Raster::create(w, h);
    if (!r) return nullptr;
    SDL_Surface* s = r->surface();
    for (int y = 0; y < h; ++y) {
        if (!f.read(static_cast<char*>(s->pixels) + y * s->pitch, std::streamsize(w) * 4)) return nullptr;
    }
    r->touch();
    r->noteOpacity();
    return r;
}

void writeCached(const std::filesystem::path& p, const Raster& r) {
    std::string bytes(12 + size_t(r.width()) * r.height() * 4, '\0');
    uint32_t head[3] = {kCacheMagic, uint32_t(r.width()), uint32_t(r.height())};
    std::memcpy(bytes.data(), head, sizeof head);
    SDL_Surface* s = r.surface();
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(bytes.data() + 12 + size_t(y) * r.width() * 4, static_cast<const char*>(s->pixels) + y * s->pitch,
                    size_t(r.width()) * 4);
    AppFolders::writeText(p, bytes);
}
}  // namespace

void VectorArt::setDiskCache(bool on) { g_diskCache = on; }

RasterPtr VectorArt::rasterize(double scale) {
    int w = std::max(1, int(std::ceil(bounds_.width * scale)));
    int h = std::max(1, int(std::ceil(bounds_.height * scale)));
    std::filesystem::path cached;
    if (g_diskCache && w * h >= kCacheMinPixels) {
        cached = cachePath(svg_, w, h);
        if (auto r = readCached(cached, w, h)) return r;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(svg_.data(), int(svg_.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    ++counter();
    if (!s) return nullptr;
    RasterPtr r = Raster::adopt(s);
    if (r) r->noteOpacity();
    if (r && !cached.empty()) writeCached(cached, *r);
    return r;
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
