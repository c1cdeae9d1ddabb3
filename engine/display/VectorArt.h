#pragma once
// SVG art in local units (its viewBox), rasterized once per needed scale step and cached, so
// moving, fading or scaling within a cached step never rasterizes again.
#include <SDL.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/display/Raster.h"

namespace engine {

class VectorArt {
public:
    ~VectorArt();
    VectorArt(const VectorArt&) = delete;
    VectorArt& operator=(const VectorArt&) = delete;
    // nullptr (and a log line naming origin) when the SVG has no viewBox or, with probe set, does not
    // parse. Probing costs a small rasterization; the validator probes every picture of the library.
    static std::shared_ptr<VectorArt> fromSvg(const std::string& svg, const std::string& origin,
                                              bool probe = true);

    const Rect& bounds() const { return bounds_; }
    const std::string& svg() const { return svg_; }
    // Picture for drawing at `scale` output pixels per unit (rounded up to a quarter-octave step).
    // A picture that prepare() has begun is finished from where it stands.
    RasterPtr rasterAt(double scale);
    // Makes the picture of a step ahead of its first draw, a slice at a time: one call does about
    // budgetMs of work (at least one band of rows, or the read of the disk cache entry) and says
    // whether the picture is made. Large pictures are rasterized in bands of rows, each band from
    // the same SVG with its view cut to the band, so a slice stays short.
    bool prepare(int step, double budgetMs);
    // For a picture on screen before it is made (the first screen of a start): when the step would be
    // made in bands (large, not in the disk cache), drawing it shows nothing, so what is under it
    // shows, until the frame after prepare() has made it (the frame that made it has spent its slice;
    // the next one draws the picture anew) or until the run's clock reaches frame `untilFrame` (then
    // it is made in the frame that draws it, as any picture). Says whether the step is hidden.
    bool hideUntilMade(int step, uint64_t untilFrame);
    bool hidden(int step) const;
    // For a picture on the first screen of a start: a small picture of a step that is neither made
    // nor on disk is made on one of the start's threads meanwhile; its first draw takes it from
    // there (or makes it itself when no thread has begun it). The same pixels either way.
    void makeAhead(int step);
    // Lets go of pictures not drawn since frame `before` that the disk cache holds (they are read
    // again when next drawn), so a screen's art does not stay in memory after the screen. Pictures
    // something else still holds are kept.
    void releaseIdle(uint64_t before);
    // Alpha of the art at a local point (from the base raster), 0..255.
    int alphaAt(double lx, double ly);
    // Whether a hit test at a local point finds the art (its alpha there is above 8).
    bool hitAt(double lx, double ly);

    // Number of SVG rasterizations since start, for tests and benchmarks.
    static uint64_t rasterizations();
    static double scaleStep(double scale);
    // The quarter-octave step that drawing at `scale` uses, the picture size at a step, and whether
    // the picture of a step is made.
    static int stepIndexOf(double scale);
    std::pair<int, int> pixelSize(int step) const;
    bool hasRaster(int step) const;
    // Whether nothing is left to make before the picture of a step is drawn: it is made, or it is a
    // large picture whose disk-cache entry is there (read, not made, when first drawn).
    bool readyToDraw(int step) const;
    // Keep large rasterized pictures in the app storage folder between runs (the app turns it on;
    // turning it on begins the read ahead below).
    static void setDiskCache(bool on);
    // The disk cache entry of a step (empty when the cache is off or the picture small), named by the
    // SVG's content and the step; entries of this art being written are on disk when it returns.
    std::filesystem::path cacheFile(int step) const;
    // Begins reading, on threads of their own, the disk-cache entries the first frame of the last
    // start drew (listed in the cache folder), so this start's first frame finds them in memory, then
    // begins opening the image library. Once a run: at the beginning of a start, once the app's folders
    // are known, or else when the disk cache is turned on.
    static void readAhead();
    uint64_t contentHash() const;

private:
    VectorArt() = default;
    std::string svg_;
    std::string origin_;
    Rect bounds_;
    std::map<int, RasterPtr> rasters_;  // by quarter-octave step
    mutable uint64_t contentHash_ = 0;
    // A picture being made in bands: the bands made so far, of how many, and the time a band took.
    struct Partial {
        SDL_Surface* pixels = nullptr;
        int made = 0, bands = 1;
        double msPerBand = 0;
        ~Partial();
    };
    std::map<int, std::unique_ptr<Partial>> partial_;
    std::map<int, uint64_t> hiddenUntil_;  // steps drawn as nothing until made, to the frame given
    struct MadeAhead;
    std::map<int, std::shared_ptr<MadeAhead>> madeAhead_;  // steps being made on the start's threads
    SDL_Surface* takeMadeAhead(int step);
    bool prepareStep(int step, double budgetMs);
    // The bands of rows a large picture is made in: their number is a function of the picture's size
    // alone, so a picture is the same pixels however its making was spread over frames (1: made whole).
    int bandCount(int step) const;
    bool madeInBands(int step) const;
    std::unique_ptr<Partial> beginBands(int step) const;
    // Makes the next band of `p`; false when it does not come out.
    bool nextBand(int step, Partial& p) const;
    bool onDiskOnly(int step) const;
    RasterPtr rasterize(int step);
    RasterPtr fromPixels(SDL_Surface* s, int step, bool fromDisk, bool opaqueFromDisk = false);
    // Lets a picture of a step let go of its pixels once a GPU texture holds them: made again here.
    void offerRemake(Raster& r, int step);
    // Rasterizes rows [y0, y0 + rows) of a step into `into` (ARGB8888, the whole picture's size).
    bool rasterizeBand(int step, SDL_Surface* into, int y0, int rows) const;
    std::string bandSvg(double y, double height) const;
    std::pair<int, int> rasterSize(int step) const;
    // The entry's pixels, or null; `opaque` says whether every pixel of them has alpha 255.
    static SDL_Surface* readCacheFile(const std::filesystem::path& p, int w, int h, int step,
                                      uint64_t content, bool& opaque);
    void writeCacheFile(const std::filesystem::path& p, const SDL_Surface* s, int step, uint64_t content);
    mutable std::vector<std::future<void>> writes_;  // disk cache entries being written
    void waitWrites() const;
};

using VectorArtPtr = std::shared_ptr<VectorArt>;

}  // namespace engine
