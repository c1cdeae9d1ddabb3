#pragma once
// Baselines every frame benchmark measures in the same run, and a reporter that keeps each
// benchmark's time per iteration so the program can print its figures as ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"

namespace bench {

constexpr int kFrameW = 1280, kFrameH = 768;

// A plain copy of one 1280 x 768 RGBA frame: the floor every figure is compared with.
inline void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kFrameW) * kFrameH, 0xFF336699u), b(size_t(kFrameW) * kFrameH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(b.data());
}

// A full-screen texture copy: unblended (an opaque frame), or blended as a picture with alpha is.
inline void copyFrames(benchmark::State& state, bool blended) {
    engine::HeadlessBackend out;
    SDL_Renderer* r = out.renderer();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF336699);
    // A texture made from a surface with an alpha channel blends every pixel (what pictures got).
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    if (!blended) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_FreeSurface(s);
    for (auto _ : state) {
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
    SDL_DestroyTexture(t);
}

inline void BM_TextureCopy(benchmark::State& state) { copyFrames(state, false); }
inline void BM_BlendedTextureCopy(benchmark::State& state) { copyFrames(state, true); }

// Keeps each benchmark's time per iteration: the median of its repetitions when it repeats, so a
// ratio is not taken from one unlucky stretch of a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    ns[name] = r.GetAdjustedRealTime();
                    medians.insert(name);
                }
            } else if (!medians.count(name)) {
                ns[name] = r.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> ns;
    std::set<std::string> medians;
};

// The program's arguments with five repetitions of each benchmark (their median, mean and spread
// reported) unless the caller asked for repetitions itself.
inline std::vector<char*> withRepetitions(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) return args;
    args.insert(args.begin() + 1, {const_cast<char*>("--benchmark_repetitions=5"),
                                   const_cast<char*>("--benchmark_report_aggregates_only=true")});
    return args;
}

// Runs the program's benchmarks (five repetitions unless asked otherwise) into rep; false when an
// argument was not understood (the library has said which).
inline bool runWithRatios(int argc, char** argv, RatioReporter& rep) {
    auto args = withRepetitions(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&rep);
    return true;
}

}  // namespace bench
