#pragma once
// Baselines every frame benchmark measures in the same run, and a reporter that keeps each
// benchmark's time per iteration so the program can print its figures as ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs)
            if (!r.error_occurred && r.iterations > 0) ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> ns;
};

}  // namespace bench
