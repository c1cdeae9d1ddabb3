// Frame cost on the software renderer against honest baselines measured in the same run:
// - a plain memory copy of a 1280 × 768 RGBA frame (the limit every figure is given against);
// - an unblended full-screen texture copy, and the blended copy a texture made from a surface gets;
// - a synthetic busy scene (100 vector clips, 10 text fields, 20 running tweens);
// - five turned, scaled and bilinear-filtered draws of a sparkle, as level 1's effects draw them;
// - real frames of the game: level 1, its side game, and the first consent popup of a new device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "bench/FrameBaselines.h"
#include "bench/GameScene.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/display/MovieClip.h"
#include "engine/display/SoftwareBlit.h"
#include "engine/display/VectorArt.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"
#include "engine/time/Tween.h"
#include "tools/play/FrameTimes.h"

using namespace engine;

namespace {

constexpr int W = 1280, H = 768;
// Frames measured per game scene: well inside the level's two-minute countdown.
constexpr int kSceneFrames = 300;

void BM_SyntheticScene(benchmark::State& state) {
    auto app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
    Library lib;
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
        auto star = lib.createAs<MovieClip>("BenchClip");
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
    for (auto _ : state) app->step();
    app->stage().removeChildren();
}

// Five sparkles turning at different angles and scales over an opaque frame, drawn straight into it.
void BM_TurnedPictures(benchmark::State& state) {
    std::ifstream in(std::string(NIMBLETON_SOURCE_DIR) + "/assets/art/game1_sparkle.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    auto art = VectorArt::fromSvg(svg.str(), "game1_sparkle");
    RasterPtr pic = art ? art->rasterAt(1.5) : nullptr;
    if (!pic) {
        state.SkipWithError("no sparkle picture");
        return;
    }
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(frame, nullptr, 0xFF336699);
    const SDL_Rect part{0, 0, pic->width(), pic->height()};
    double turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            const double scale = 0.6 + 0.2 * i;
            Matrix m = Matrix::translate(200.0 + 220 * i, 380) * Matrix::rotateDeg(turn + 37 * i) *
                       Matrix::scale(scale, scale) *
                       Matrix::translate(-pic->width() / 2.0, -pic->height() / 2.0);
            blitTransformed(frame, *pic, part, m, SDL_Color{255, 255, 255, Uint8(255 - 30 * i)});
        }
        turn += 7.3;
        benchmark::DoNotOptimize(frame->pixels);
    }
    SDL_FreeSurface(frame);
}

// Frames of a real screen, after the script that leads there; also reports p50/p95/max of its frames.
// `whole`: every frame draws the whole screen, as the frame a screen first shows in does.
void sceneFrames(benchmark::State& state, bool consentStored, const char* road, bool whole = false) {
    bench::GameScene scene(consentStored);
    if (!scene.play(road)) {
        state.SkipWithError("the script to the screen failed");
        return;
    }
    std::vector<double> ms;
    double redrawn = 0;
    for (auto _ : state) {
        if (whole) scene.app().textureCache().screenMemory().forget();
        Uint64 t0 = SDL_GetPerformanceCounter();
        scene.app().step();
        ms.push_back(double(SDL_GetPerformanceCounter() - t0) * 1000.0 /
                     double(SDL_GetPerformanceFrequency()));
        redrawn += double(scene.app().textureCache().screenMemory().pixelsDrawn());
    }
    // The share of the screen's pixels a frame drew again (the rest stayed from the frame before).
    state.counters["redrawn_pct"] = 100.0 * redrawn / (double(ms.size()) * W * H);
    auto st = play::frameStats(ms);
    state.counters["p50_ms"] = st.p50;
    state.counters["p95_ms"] = st.p95;
    state.counters["max_ms"] = st.max;
}

void BM_Level1Frame(benchmark::State& state) { sceneFrames(state, true, bench::kToLevel1); }

void BM_SideGameFrame(benchmark::State& state) {
    std::string road =
        std::string(bench::kToLevel1) + "tap gameLayer.Game1.btSG\nwait 35\nexpect gameLayer.Game1.SGame1\n";
    sceneFrames(state, true, road.c_str());
}

// A new device: the consent popups come up; the age popup with its keys is the frame measured.
// The script comes over the network in real time, faster frames would pass it by: waitnet waits for it.
void BM_ConsentPopupFrame(benchmark::State& state) {
    sceneFrames(state, false, "wait 1\nwaitnet\nwait 59\n");
}

// The same popup with nothing kept from the frame before (a still popup otherwise redraws nothing).
void BM_ConsentPopupWholeFrame(benchmark::State& state) {
    sceneFrames(state, false, "wait 1\nwaitnet\nwait 59\n", true);
}

}  // namespace

using bench::BM_BlendedTextureCopy;
using bench::BM_MemcpyFrame;
using bench::BM_TextureCopy;
BENCHMARK(BM_MemcpyFrame)->MinTime(0.5);
BENCHMARK(BM_TextureCopy)->MinTime(0.5);
BENCHMARK(BM_BlendedTextureCopy)->MinTime(0.5);
BENCHMARK(BM_SyntheticScene)->MinTime(1.0);
BENCHMARK(BM_TurnedPictures)->MinTime(0.5);
BENCHMARK(BM_Level1Frame)->Iterations(kSceneFrames);
BENCHMARK(BM_SideGameFrame)->Iterations(kSceneFrames);
BENCHMARK(BM_ConsentPopupFrame)->Iterations(kSceneFrames);
BENCHMARK(BM_ConsentPopupWholeFrame)->Iterations(kSceneFrames);

int main(int argc, char** argv) {
    engine::Platform platform(true);
    bench::RatioReporter rep;
    if (!bench::runWithRatios(argc, argv, rep)) return 1;
    auto& t = rep.ns;
    if (t.count("BM_MemcpyFrame")) {
        struct Goal {
            const char* name;
            const char* what;
            double limit;
        };
        const Goal goals[] = {{"BM_TextureCopy", "unblended full-screen texture copy", 0},
                              {"BM_BlendedTextureCopy", "blended full-screen texture copy", 0},
                              {"BM_SyntheticScene", "synthetic scene frame", 3},
                              {"BM_TurnedPictures", "five turned sparkles", 0},
                              {"BM_Level1Frame", "level 1 frame", 4},
                              {"BM_SideGameFrame", "side game frame", 0},
                              {"BM_ConsentPopupFrame", "consent popup frame", 4},
                              {"BM_ConsentPopupWholeFrame", "consent popup frame, drawn whole", 4}};
        std::printf("\nagainst a memcpy of one 1280 x 768 RGBA frame (%.3f ms):\n",
                    t["BM_MemcpyFrame"] / 1e6);
        for (auto& g : goals) {
            if (!t.count(g.name)) continue;
            double ratio = t[g.name] / t["BM_MemcpyFrame"];
            if (g.limit > 0)
                std::printf("  %-36s %6.2f x (goal %.0f x) %s\n", g.what, ratio, g.limit,
                            ratio <= g.limit ? "OK" : "OVER");
            else
                std::printf("  %-36s %6.2f x\n", g.what, ratio);
        }
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
