// Frame cost of a busy scene (100 vector clips, 10 text fields, 20 running tweens: update and render
// on the software renderer) against one full-screen texture copy on the same renderer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"
#include "engine/time/Tween.h"

using namespace engine;

namespace {

struct Scene {
    Platform platform{true};
    std::unique_ptr<App> app;
    Library lib;
    SDL_Texture* full = nullptr;

    Scene() {
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        std::string assets = std::string(NIMBLETON_SOURCE_DIR) + "/assets";
        lib.loadFolder(assets + "/library", assets + "/art");
        // A clip that plays its timeline: it bobs up and down and blinks between two looks, as the
        // game's spots and effects do.
        lib.loadJson(R"({"symbols": {"BenchClip": {"frames": 24, "layers": [
            {"name": "body", "keyframes": [
              {"frame": 1, "children": [{"art": "demo_star", "id": "s", "y": 0, "tween": true}]},
              {"frame": 12, "children": [{"art": "demo_star", "id": "s", "y": -20, "tween": true}]},
              {"frame": 24, "children": [{"art": "demo_star", "id": "s", "y": 0}]}]},
            {"name": "face", "keyframes": [
              {"frame": 1, "children": [{"art": "demo_speaker", "y": 40}]},
              {"frame": 13, "children": [{"art": "demo_button", "y": 40, "scale": 0.25}]}]}]}}})",
                     "bench", assets + "/art");
        for (int i = 0; i < 100; ++i) {
            auto star = lib.createAs<MovieClip>(getenv("BENCH_SYM") ? getenv("BENCH_SYM") : "BenchClip");
            star->x = 60 + (i % 20) * 60;
            star->y = 80 + (i / 20) * 140;
            star->scaleX = star->scaleY = 0.5;
            app->stage().addChild(star);
        }
        for (int i = 0; i < 10; ++i) {
            auto t = TextField::create();
            TextFormat f("FontHouse", 28, 0x3B2A20);
            t->setDefaultTextFormat(f);
            t->setBoxSize(300, 40);
            t->setText("Text field number " + std::to_string(i));
            t->x = 40 + (i % 4) * 310;
            t->y = 700 - (i / 4) * 40;
            app->stage().addChild(t);
        }
        for (int i = 0; i < 20; ++i) {
            auto o = app->stage().getChildAt(i * 5);
            // Moves and fades, the tweens the game runs most.
            Tween::to(o, 1e9, {{"x", o->x + 1e6}, {"alpha", 0.0}}, Ease::linear);
        }
        for (int i = 0; i < 3; ++i) app->step();  // rasterize once, as a running game has
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF336699);
        full = SDL_CreateTextureFromSurface(app->backend().renderer(), s);
        SDL_FreeSurface(s);
    }
    ~Scene() {
        SDL_DestroyTexture(full);
        app.reset();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

double g_copyNs = 0, g_frameNs = 0, g_rotNs = 0;

void BM_FullScreenCopy(benchmark::State& state) {
    Scene& s = scene();
    SDL_Renderer* r = s.app->backend().renderer();
    for (auto _ : state) {
        SDL_RenderCopy(r, s.full, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
}

void BM_SceneFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.app->step();
}

// One rotating clip on top of the scene (the software renderer's costly case), for reference.
void BM_RotatedClip(benchmark::State& state) {
    Scene& s = scene();
    auto spin = s.lib.createAs<MovieClip>("DemoStar");
    spin->x = 640;
    spin->y = 384;
    s.app->stage().addChild(spin);
    for (auto _ : state) {
        spin->rotation += 3;
        s.app->step();
    }
    spin->removeFromParent();
}

}  // namespace

BENCHMARK(BM_FullScreenCopy)->MinTime(1.0);
BENCHMARK(BM_SceneFrame)->MinTime(1.0);
BENCHMARK(BM_RotatedClip)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_name.function_name == "BM_FullScreenCopy") g_copyNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_SceneFrame") g_frameNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_RotatedClip") g_rotNs = r.GetAdjustedRealTime();
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (g_copyNs > 0) {
        std::printf("frame / full-screen copy = %.2f (limit 3)\n", g_frameNs / g_copyNs);
        std::printf("one rotating clip adds %.2f full-screen copies\n", (g_rotNs - g_frameNs) / g_copyNs);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
