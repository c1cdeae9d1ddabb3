#pragma once
// SVG art in local units (its viewBox), rasterized once per needed scale step and cached, so
// moving, fading or scaling within a cached step never rasterizes again.
#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/display/Geom.h"
#include "engine/display/Raster.h"

namespace engine {

class VectorArt {
public:
    // nullptr (and a log line naming origin) when the SVG has no viewBox or, with probe set, does not
    // parse. Probing costs a small rasterization; the validator probes every picture of the library.
    static std::shared_ptr<VectorArt> fromSvg(const std::string& svg, const std::string& origin,
                                              bool probe = true);

    const Rect& bounds() const { return bounds_; }
    const std::string& svg() const { return svg_; }
    // Picture for drawing at `scale` output pixels per unit (rounded up to a quarter-octave step).
    RasterPtr rasterAt(double scale);
    // Lets go of pictures not drawn since frame `before` that the disk cache holds (they are read
    // again when next drawn), so a screen's art does not stay in memory after the screen. Pictures
    // something else still holds are kept.
    void releaseIdle(uint64_t before);
    // Alpha of the art at a local point (from the base raster), 0..255.
    int alphaAt(double lx, double ly);

    // Number of SVG rasterizations since start, for tests and benchmarks.
    static uint64_t rasterizations();
    static double scaleStep(double scale);
    // The quarter-octave step that drawing at `scale` uses, the picture size at a step, and whether
    // the picture of a step is made.
    static int stepIndexOf(double scale);
    std::pair<int, int> pixelSize(int step) const;
    bool hasRaster(int step) const;
    // Keep large rasterized pictures in the app storage folder between runs (the app turns it on).
    static void setDiskCache(bool on);
    // The disk cache entry of a step (empty when the cache is off or the picture small), named by the
    // SVG's content and the step.
    std::filesystem::path cacheFile(int step) const;
    uint64_t contentHash() const;

private:
    std::string svg_;
    std::string origin_;
    Rect bounds_;
    std::map<int, RasterPtr> rasters_;  // by quarter-octave step
    mutable uint64_t contentHash_ = 0;
    RasterPtr rasterize(int step);
    static SDL_Surface* readCacheFile(const std::filesystem::path& p, int w, int h, int step,
                                      uint64_t content);
    static void writeCacheFile(const std::filesystem::path& p, const SDL_Surface* s, int step,
                               uint64_t content);
};

using VectorArtPtr = std::shared_ptr<VectorArt>;

}  // namespace engine
