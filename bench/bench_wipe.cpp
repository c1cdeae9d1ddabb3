// One counted wipe move of Game1's dirt task against one full-screen texture copy on the same
// renderer (the software renderer on a 1280 × 768 picture). A counted move is the whole path of a
// finger move over dirt not wiped yet: the pointer's hit test through the catching rectangles of
// the wipe cover, the move handler, a new catching rectangle and eraser rectangle, the erase from
// the 400 × 600 picture, and the texture update through the renderer's texture cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "game/Bootstrap.h"
#include "game/code/Game1.h"

using namespace engine;

namespace {

struct WipeScene {
    Platform platform{true};
    std::unique_ptr<App> app;
    std::shared_ptr<nimbleton::Game1> game;
    SDL_Texture* full = nullptr;
    // The next place to try on the grid over the dirt.
    int pass = 0;
    double gx = 445, gy = 145;

    WipeScene() {
        nimbleton::loadGameAssets();
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        freshGame();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF336699);
        full = SDL_CreateTextureFromSurface(app->backend().renderer(), s);
        SDL_FreeSurface(s);
    }
    ~WipeScene() {
        SDL_DestroyTexture(full);
        game.reset();
        app.reset();
    }

    // A new game with the wipe task active and drawn once, as a child's first rub finds it.
    void freshGame() {
        if (game) {
            app->pointerUp(1000, 470);
            game->dispose();
        }
        game = run().library().createAs<nimbleton::Game1>("Game1");
        game->init();
        app->stage().addChild(game);
        for (int i = 0; i < 3; ++i) app->step();
        Rect b = game->getChildByName("btTW3")->getBounds(nullptr);
        app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        app->step();
        pass = 0;
        gx = 445;
        gy = 145;
    }

    // The next place over dirt that has not been wiped yet; a fresh game when none is left.
    Point nextFreshPlace() {
        auto& stage = app->stage();
        for (;;) {
            auto box = game->getChildByName("wtBox");
            if (!box || !box->parent() || game->wtMoveCount >= nimbleton::Game1::WIPE_MOVES - 1 || pass > 1) {
                freshGame();
                continue;
            }
            double step = pass == 0 ? 115 : 31;
            Point p{gx, gy};
            gx += 27;
            if (gx >= 840) {
                gx = 445;
                gy += step;
                if (gy >= 740) {
                    gy = 145;
                    ++pass;
                }
            }
            if (stage.objectUnderPointer(p.x, p.y) == box) return p;
        }
    }
};

WipeScene& scene() {
    static WipeScene s;
    return s;
}

double g_copyNs = 0, g_wipeNs = 0;

void BM_FullScreenCopy(benchmark::State& state) {
    WipeScene& s = scene();
    SDL_Renderer* r = s.app->backend().renderer();
    for (auto _ : state) {
        SDL_RenderCopy(r, s.full, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
}

void BM_CountedWipeMove(benchmark::State& state) {
    WipeScene& s = scene();
    TextureCache& cache = s.app->textureCache();
    int counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Point p = s.nextFreshPlace();
        int before = s.game->wtMoveCount;
        state.ResumeTiming();
        s.app->pointerMove(p.x, p.y);
        benchmark::DoNotOptimize(cache.textureFor(*s.game->dirt->raster()));
        state.PauseTiming();
        counted += s.game->wtMoveCount - before;
        state.ResumeTiming();
    }
    // Every timed move must have been a counted one, or the figure measures something else.
    if (counted != int(state.iterations())) state.SkipWithError("a timed move was not counted");
}

}  // namespace

BENCHMARK(BM_FullScreenCopy)->MinTime(1.0);
BENCHMARK(BM_CountedWipeMove)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_name.function_name == "BM_FullScreenCopy") g_copyNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_CountedWipeMove") g_wipeNs = r.GetAdjustedRealTime();
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (g_copyNs > 0)
        std::printf("counted wipe move / full-screen copy = %.2f (limit 1)\n", g_wipeNs / g_copyNs);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
