#include "engine/display/VectorArt.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>

#include "engine/core/Log.h"
#include "engine/store/AppFolders.h"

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
    static const std::regex vb(
        R"(viewBox\s*=\s*["']\s*([-\d.eE]+)[\s,]+([-\d.eE]+)[\s,]+([-\d.eE]+)[\s,]+([-\d.eE]+)\s*["'])");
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
// Rasterized pictures are kept in the app storage folder between runs, so later starts show their
// screens without rasterizing again. An entry is named by the SVG's content and the scale step, holds
// both in its header with the size and a checksum of the pixels, is checked on every read (a damaged
// or foreign entry is removed and the art rasterized again), and the folder is pruned to a size limit,
// oldest entries first (a read leaves the file's time alone: updating it costs more than the read).
constexpr int kCacheMinPixels = 64 * 64;
constexpr uint32_t kCacheMagic = 0x4E52430Bu;  // "NRC" and the format of the entry
constexpr uintmax_t kCacheLimitBytes = 64u << 20;

struct CacheHead {
    uint32_t magic, w, h, step;
    uint64_t content, pixels;
};

bool g_diskCache = false;

uint64_t fnv64(const void* data, size_t n, uint64_t h = 0xCBF29CE484222325ull) {
    auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// A checksum of the rows of a picture, a word at a time.
uint64_t pixelSum(const SDL_Surface* s) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) h = (h ^ row[x]) * 0x100000001B3ull;
    }
    return h;
}

std::filesystem::path cacheFolder() { return AppFolders::storage() / "rastercache"; }

void pruneCache(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    uintmax_t total = 0;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        total += e.file_size(ec);
        files.push_back({e.last_write_time(ec), e.path()});
    }
    if (total <= kCacheLimitBytes) return;
    std::sort(files.begin(), files.end());
    for (auto& [t, p] : files) {
        if (total <= kCacheLimitBytes * 3 / 4) break;
        uintmax_t size = fs::file_size(p, ec);
        if (fs::remove(p, ec)) total -= size;
    }
}
}  // namespace

std::filesystem::path VectorArt::cacheFile(int step) const {
    auto [w, h] = pixelSize(step);
    if (!g_diskCache || w * h < kCacheMinPixels) return {};
    char name[80];
    std::snprintf(name, sizeof name, "%016llx_s%d_%dx%d.raw", static_cast<unsigned long long>(contentHash()),
                  step, w, h);
    return cacheFolder() / name;
}

uint64_t VectorArt::contentHash() const {
    if (!contentHash_) contentHash_ = fnv64(svg_.data(), svg_.size()) | 1;
    return contentHash_;
}

SDL_Surface* VectorArt::readCacheFile(const std::filesystem::path& p, int w, int h, int step,
                                      uint64_t content) {
    if (p.empty()) return nullptr;
    std::ifstream f(p, std::ios::binary);
    if (!f) return nullptr;
    CacheHead head{};
    bool ok = bool(f.read(reinterpret_cast<char*>(&head), sizeof head)) && head.magic == kCacheMagic &&
              int(head.w) == w && int(head.h) == h && int(head.step) == step && head.content == content;
    SDL_Surface* s = ok ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    for (int y = 0; s && y < h; ++y)
        if (!f.read(static_cast<char*>(s->pixels) + y * s->pitch, std::streamsize(w) * 4)) ok = false;
    if (s && ok) ok = pixelSum(s) == head.pixels;
    f.close();
    if (!ok) {
        std::error_code ec;
        if (s) SDL_FreeSurface(s);
        log("[display] a rasterized picture on disk does not check out and is made again: " +
            p.filename().string());
        std::filesystem::remove(p, ec);
        return nullptr;
    }
    return s;
}

void VectorArt::writeCacheFile(const std::filesystem::path& p, const SDL_Surface* s, int step,
                               uint64_t content) {
    if (p.empty() || !s) return;
    CacheHead head{kCacheMagic, uint32_t(s->w), uint32_t(s->h), uint32_t(step), content, pixelSum(s)};
    std::string bytes(sizeof head + size_t(s->w) * s->h * 4, '\0');
    std::memcpy(bytes.data(), &head, sizeof head);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(bytes.data() + sizeof head + size_t(y) * s->w * 4,
                    static_cast<const char*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
    // Written without syncing to disk: an entry cut short by a crash fails its check and is made again,
    // and a sync would cost the frame more than the rasterization.
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::filesystem::path tmp = p;
    tmp += ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(bytes.data(), std::streamsize(bytes.size()))) return;
    }
    std::filesystem::rename(tmp, p, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return;
    }
    pruneCache(p.parent_path());
}

void VectorArt::setDiskCache(bool on) { g_diskCache = on; }

int VectorArt::stepIndexOf(double scale) { return stepIndex(scale); }

std::pair<int, int> VectorArt::pixelSize(int step) const {
    double scale = std::pow(2.0, step / 4.0);
    return {std::max(1, int(std::ceil(bounds_.width * scale))),
            std::max(1, int(std::ceil(bounds_.height * scale)))};
}

bool VectorArt::hasRaster(int step) const { return rasters_.count(step) != 0; }

RasterPtr VectorArt::rasterize(int step) {
    auto [w, h] = pixelSize(step);
    std::filesystem::path cached = cacheFile(step);
    SDL_Surface* s = nullptr;
    bool fromDisk = false;
    if ((s = readCacheFile(cached, w, h, step, contentHash()))) fromDisk = true;
    if (!s) {
        SDL_RWops* rw = SDL_RWFromConstMem(svg_.data(), int(svg_.size()));
        if (!rw) return nullptr;
        s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        ++counter();
        if (!s) return nullptr;
    }
    RasterPtr r = Raster::adopt(s);
    if (!r) return nullptr;
    r->touch();
    r->noteOpacity();
    if (!fromDisk) writeCacheFile(cached, r->surface(), step, contentHash());
    return r;
}

RasterPtr VectorArt::rasterAt(double scale) {
    int idx = stepIndex(scale);
    auto it = rasters_.find(idx);
    if (it != rasters_.end()) return it->second;
    RasterPtr r = rasterize(idx);
    if (r) rasters_[idx] = r;
    return r;
}

void VectorArt::releaseIdle(uint64_t before) {
    for (auto it = rasters_.begin(); it != rasters_.end();) {
        std::error_code ec;
        std::filesystem::path file;
        bool idle = it->second.use_count() == 1 && it->second->lastDrawn() < before;
        if (idle) file = cacheFile(it->first);
        if (idle && !file.empty() && std::filesystem::exists(file, ec))
            it = rasters_.erase(it);
        else
            ++it;
    }
}

int VectorArt::alphaAt(double lx, double ly) {
    RasterPtr r = rasterAt(1.0);
    if (!r) return 0;
    int px = int((lx - bounds_.x) * r->width() / bounds_.width);
    int py = int((ly - bounds_.y) * r->height() / bounds_.height);
    return int(r->pixel(px, py) >> 24);
}

}  // namespace engine
