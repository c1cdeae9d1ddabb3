// Start-up of the game to its first rendered frame against SDL's own start (init, window and
// renderer creation) on the same machine, in one run.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/text/FontRegistry.h"
#include "game/Bootstrap.h"

namespace {
double g_sdlNs = 0, g_gameNs = 0;

void BM_SdlStart(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1280, 768, SDL_WINDOW_HIDDEN);
        SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
        if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
        SDL_RenderPresent(r);
        state.PauseTiming();  // the end is not part of a start
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        SDL_Quit();
        state.ResumeTiming();
    }
}

void BM_GameStart(benchmark::State& state) {
    for (auto _ : state) {
        auto platform = std::make_unique<engine::Platform>(false);
        // Everything a cold start loads, loaded again each time.
        engine::run().library().clear();
        auto backend = std::make_unique<engine::SdlBackend>("bench", 1280, 768);
        auto app = nimbleton::makeGameApp(std::move(backend), /*reload=*/true);
        app->step();
        state.PauseTiming();
        app.reset();
        platform.reset();
        state.ResumeTiming();
    }
}
}  // namespace

BENCHMARK(BM_SdlStart)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameStart)->MinTime(2.0)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_name.function_name == "BM_SdlStart") g_sdlNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_GameStart") g_gameNs = r.GetAdjustedRealTime();
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (g_sdlNs > 0) std::printf("game start / SDL start = %.2f (limit 1.5)\n", g_gameNs / g_sdlNs);
    benchmark::Shutdown();
    return 0;
}
