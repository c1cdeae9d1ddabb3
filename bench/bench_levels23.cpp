// The busiest frames of levels 2 and 3 against one full-screen texture copy on the same renderer
// (the software renderer on a 1280 × 768 picture). A frame is the whole step: the finger's move,
// the game's handlers, timers, tweens and the drawing of the screen. Each iteration times one copy
// and one frame back to back in the thread's CPU time, so the ratio holds on a busy shared machine;
// the figure is the median over the repetitions.
//   - Game2 with tool 4 dragged over the pet, its targets giving off glowing notes all the time;
//   - Game2's side game with both strips of items moving and an item dragged;
//   - Game3 with tool 2 dragged over the tangles;
//   - Game3's side game with all eight critters bouncing and the net following the finger.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "game/Bootstrap.h"
#include "game/code/Game2.h"
#include "game/code/Game3.h"
#include "game/code/SGame2.h"
#include "game/code/SGame3.h"
#include "game/code/main.h"

using namespace engine;

namespace {

Point centreOf(const DisplayObjectPtr& o) {
    Rect b = o->getBounds(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

struct Scene {
    Platform platform{true};
    std::unique_ptr<App> app;
    SDL_Texture* full = nullptr;

    Scene() {
        nimbleton::loadGameAssets();
        nimbleton::main::seedRandom(1);
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF336699);
        full = SDL_CreateTextureFromSurface(app->backend().renderer(), s);
        SDL_FreeSurface(s);
    }
    ~Scene() {
        SDL_DestroyTexture(full);
        app.reset();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    void drag(Point from, Point to) {
        app->pointerDown(from.x, from.y);
        app->step();
        app->pointerMove(to.x, to.y);
        app->step();
        app->pointerUp(to.x, to.y);
        app->step();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

std::map<std::string, std::vector<double>> g_ratios;

double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// Times the copy and the frame of each iteration; the frame's own work is in `frame`.
template <class Frame>
void measure(benchmark::State& state, const char* name, Scene& s, Frame frame) {
    SDL_Renderer* r = s.app->backend().renderer();
    double copyNs = 0, frameNs = 0;
    for (auto _ : state) {
        double t0 = cpuNs();
        SDL_RenderCopy(r, s.full, nullptr, nullptr);
        SDL_RenderPresent(r);
        double t1 = cpuNs();
        frame();
        double t2 = cpuNs();
        copyNs += t1 - t0;
        frameNs += t2 - t1;
    }
    double ratio = copyNs > 0 ? frameNs / copyNs : 0;
    state.counters["copies"] = ratio;
    g_ratios[name].push_back(ratio);
}

// Game2 with the thermometer and the cooling tool on the pet, ready for the later tools.
std::shared_ptr<nimbleton::Game2> game2(Scene& s) {
    auto g = run().library().createAs<nimbleton::Game2>("Game2");
    g->init();
    s.app->stage().addChild(g);
    s.steps(3);
    s.drag(centreOf(g->getChildByName("toolBt1")), {640, 450});
    s.drag(centreOf(g->getChildByName("toolBt3")), {640, 450});
    s.steps(3);
    return g;
}

void BM_Game2Tool4WithNotes(benchmark::State& state) {
    Scene& s = scene();
    auto g = game2(s);
    auto tool = g->getChildByName("toolBt4");
    s.app->pointerDown(centreOf(tool).x, centreOf(tool).y);
    s.steps(1);
    int i = 0;
    measure(state, "Game2Tool4WithNotes", s, [&] {
        // A sweep over the five targets in five frames, each giving off a note, then the tool goes
        // on over the pet while the five notes glow and drift; then the targets are made new.
        int phase = i % 20;
        Point p{600 + 4.0 * phase, 470};
        if (phase < 5) p = centreOf(g->child<DisplayObjectContainer>("tool4Game")->getChildAt(phase));
        s.app->pointerMove(p.x, p.y + 20);
        s.app->step();
        if (++i % 20 == 0) {
            g->targetDone.fill(false);
            g->tool4Count = 0;
        }
    });
    s.app->pointerUp(640, 450);
    g->dispose();
    s.steps(2);
}

void BM_Game2SideGameDrag(benchmark::State& state) {
    Scene& s = scene();
    auto g = game2(s);
    Point bt = centreOf(g->getChildByName("toolBt5"));
    s.app->pointerDown(bt.x, bt.y);
    s.app->pointerUp(bt.x, bt.y);
    s.steps(3);
    auto side = g->sgame;
    // An item under the finger that follows it while the strips run.
    auto strip = side->child<DisplayObjectContainer>("mc")->child<DisplayObjectContainer>("mc1");
    DisplayObjectPtr item;
    for (auto& c : strip->children())
        if (c->name.rfind("wp", 0) == 0 && c->name != "wp0") item = c;
    Point at = centreOf(item);
    s.app->pointerDown(at.x, at.y);
    s.steps(1);
    int i = 0;
    measure(state, "Game2SideGameDrag", s, [&] {
        s.app->pointerMove(640 + 200 * std::sin(i * 0.1), 400 + 100 * std::cos(i * 0.1));
        s.app->step();
        ++i;
    });
    s.app->pointerUp(640, 720);
    g->dispose();
    s.steps(2);
}

std::shared_ptr<nimbleton::Game3> game3(Scene& s) {
    auto g = run().library().createAs<nimbleton::Game3>("Game3");
    g->init();
    s.app->stage().addChild(g);
    s.steps(3);
    return g;
}

void BM_Game3Tool2OverTheTangles(benchmark::State& state) {
    Scene& s = scene();
    auto g = game3(s);
    Point bt = centreOf(g->getChildByName("toolBt2"));
    s.app->pointerDown(bt.x, bt.y);
    s.steps(1);
    int i = 0;
    measure(state, "Game3Tool2OverTheTangles", s, [&] {
        auto t = g->child<DisplayObjectContainer>("tool2Game")->getChildAt(i % 8);
        Point p = centreOf(t);
        s.app->pointerMove(p.x, p.y - 9);
        s.app->step();
        if (++i % 6 == 0) {
            g->tool2Done.fill(false);
            g->tool2Count = 0;
        }
    });
    s.app->pointerUp(640, 720);
    g->dispose();
    s.steps(2);
}

void BM_Game3SideGameCritters(benchmark::State& state) {
    Scene& s = scene();
    auto g = game3(s);
    Point bt = centreOf(g->getChildByName("toolBt3"));
    s.app->pointerDown(bt.x, bt.y);
    s.app->step();
    Point zone = centreOf(g->getChildByName("tool3Box"));
    s.app->pointerMove(zone.x, zone.y);
    s.app->step();
    s.app->pointerUp(zone.x, zone.y);
    s.steps(50);  // the work, then the side game
    int i = 0;
    measure(state, "Game3SideGameCritters", s, [&] {
        // The net follows the finger over the area; no tap, so all eight keep bouncing.
        s.app->pointerMove(640 + 300 * std::sin(i * 0.05), 450 + 150 * std::cos(i * 0.07));
        s.app->step();
        ++i;
    });
    g->dispose();
    s.steps(2);
}

}  // namespace

BENCHMARK(BM_Game2Tool4WithNotes)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Game2SideGameDrag)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Game3Tool2OverTheTangles)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Game3SideGameCritters)->MinTime(0.5)->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [name, ratios] : g_ratios) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("%s / full-screen copy = %.2f (limit 3)\n", name.c_str(), ratios[ratios.size() / 2]);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
