// Making a screen's large picture, against the SVG loader drawing it whole in one call (what a
// picture made when drawn cost before large pictures were made in bands of fixed rows):
// - the picture made when first drawn (in its bands, one after the other);
// - one band, the least a slice of a frame makes, against the 8 ms a frame gives to making pictures.
// The pictures are the start-up screen's and the cover's backgrounds at the output's 1280 x 768.
// And the linear stretch of pictures drawn at another size than they were made, against a plain copy
// of the same output bytes: the start-up screen's three pets at the sizes its first frame draws them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/FrameBaselines.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"
#include "engine/display/Raster.h"
#include "engine/display/SoftwareBlit.h"
#include "engine/display/VectorArt.h"

namespace {

std::string assetSvg(const std::string& name) {
    std::ifstream f(std::string(NIMBLETON_SOURCE_DIR) + "/assets/art/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

const char* const kPictures[] = {"shell_startup_bg.svg", "menu_cover_bg.svg"};

void BM_SvgLoadedWhole(benchmark::State& state, const char* picture) {
    const std::string svg = assetSvg(picture);
    for (auto _ : state) {
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
        SDL_Surface* s = engine::image::loadSizedSvg(rw, 1280, 768);
        SDL_RWclose(rw);
        if (!s) state.SkipWithError("the SVG does not load");
        if (s) SDL_FreeSurface(s);
    }
}

void BM_PictureMadeWhenDrawn(benchmark::State& state, const char* picture) {
    const std::string svg = assetSvg(picture);
    for (auto _ : state) {
        auto art = engine::VectorArt::fromSvg(svg, "bench", false);
        if (!art || !art->rasterAt(1.0)) state.SkipWithError("the picture is not made");
    }
}

void BM_OneBand(benchmark::State& state, const char* picture) {
    const std::string svg = assetSvg(picture);
    for (auto _ : state) {
        state.PauseTiming();
        auto art = engine::VectorArt::fromSvg(svg, "bench", false);
        state.ResumeTiming();
        // The smallest budget: one band.
        if (!art || art->prepare(0, 0.0001)) state.SkipWithError("not made in bands");
        state.PauseTiming();
        art.reset();
        state.ResumeTiming();
    }
}

// One stretch of the start-up screen's first frame: a pet made at one size, drawn at another.
struct PetStretch {
    const char* picture;
    int madeW, madeH, drawnW, drawnH;
};
const PetStretch kPetStretches[] = {{"shell_pet_puppy.svg", 180, 209, 165, 192},
                                    {"shell_pet_kitten.svg", 127, 148, 126, 147},
                                    {"shell_pet_bunny.svg", 127, 148, 126, 147}};

void BM_StretchStartupPets(benchmark::State& state) {
    std::vector<std::shared_ptr<engine::Raster>> made, drawn;
    for (const PetStretch& p : kPetStretches) {
        const std::string svg = assetSvg(p.picture);
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
        made.push_back(engine::Raster::adopt(engine::image::loadSizedSvg(rw, p.madeW, p.madeH)));
        SDL_RWclose(rw);
        drawn.push_back(engine::Raster::create(p.drawnW, p.drawnH));
        if (!made.back() || !drawn.back()) {
            state.SkipWithError("a pet does not load");
            return;
        }
    }
    for (auto _ : state) {
        for (size_t k = 0; k < made.size(); ++k) {
            const PetStretch& p = kPetStretches[k];
            engine::stretchLinear(made[k]->surface(), SDL_Rect{0, 0, p.madeW, p.madeH}, p.drawnW, p.drawnH,
                                  SDL_Rect{0, 0, p.drawnW, p.drawnH}, drawn[k]->surface());
        }
        benchmark::ClobberMemory();
    }
}

// A plain copy of the bytes the pets' stretches write.
void BM_MemcpyStretchedPets(benchmark::State& state) {
    size_t bytes = 0;
    for (const PetStretch& p : kPetStretches) bytes += size_t(p.drawnW) * size_t(p.drawnH) * 4;
    std::vector<uint8_t> a(bytes, 0x5A), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(b.data());
}

}  // namespace

int main(int argc, char** argv) {
    engine::Platform platform(true);
    engine::Run run;
    // Named by the picture (the ratio reporter keeps a time by a benchmark's name).
    for (const char* picture : kPictures) {
        const std::string of = std::string("/") + picture;
        benchmark::RegisterBenchmark(("BM_SvgLoadedWhole" + of).c_str(), BM_SvgLoadedWhole, picture)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PictureMadeWhenDrawn" + of).c_str(), BM_PictureMadeWhenDrawn,
                                     picture)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_OneBand" + of).c_str(), BM_OneBand, picture)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_StretchStartupPets", BM_StretchStartupPets)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MemcpyStretchedPets", BM_MemcpyStretchedPets)
        ->Unit(benchmark::kMicrosecond);
    bench::RatioReporter rep;
    if (!bench::runWithRatios(argc, argv, rep)) return 1;
    auto& t = rep.ns;
    // The times are in milliseconds, the benchmarks' unit.
    for (const char* picture : kPictures) {
        const std::string arg = std::string("/") + picture;
        const double whole = t.count("BM_SvgLoadedWhole" + arg) ? t["BM_SvgLoadedWhole" + arg] : 0;
        if (whole <= 0) continue;
        if (t.count("BM_PictureMadeWhenDrawn" + arg))
            std::printf("%s: made when drawn, in bands / loaded whole = %.2f\n", picture,
                        t["BM_PictureMadeWhenDrawn" + arg] / whole);
        if (t.count("BM_OneBand" + arg))
            std::printf("%s: one band = %.2f ms = %.2f of a frame's 8 ms slice; / loaded whole = %.2f\n",
                        picture, t["BM_OneBand" + arg], t["BM_OneBand" + arg] / 8,
                        t["BM_OneBand" + arg] / whole);
    }
    if (t.count("BM_StretchStartupPets") && t.count("BM_MemcpyStretchedPets") &&
        t["BM_MemcpyStretchedPets"] > 0)
        std::printf("start-up pets stretched / memcpy of the same output bytes = %.1f\n",
                    t["BM_StretchStartupPets"] / t["BM_MemcpyStretchedPets"]);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
