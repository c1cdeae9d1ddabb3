// A scrolling frame of the more-games list (30 games from the disk cache, all with icons, 11 rows
// recycled two at a time while the down and up arrows are held) against two baselines measured in the
// same run: a memory copy of one 1280 x 768 RGBA frame and a full-screen texture copy on the same
// software renderer. The goal: a scrolling frame costs at most 1.5 x the full-screen copy.
//
// Recycling rows should make nothing new: the benchmark counts, over whole scrolls down and up after
// a first warm-up pass, the pictures made (Raster ids), the text rasterizations, the row pictures
// drawn, and the heap allocations (a counting operator new of this program) of a frame that recycles
// rows against a frame that only moves them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench/FrameBaselines.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Raster.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "engine/text/TextField.h"
#include "game/Bootstrap.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/construct/MoreGamesViewScreen.h"

namespace fs = std::filesystem;

// The program's heap allocations. Why a global: operator new has no other place to count in, and the
// counter belongs to this benchmark program alone.
namespace {
std::atomic<unsigned long long> gAllocations{0};
}

namespace {
// Kept out of line: the compiler would otherwise see free() on memory from operator new and warn.
[[gnu::noinline]] void* take(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void give(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

namespace {

constexpr int kGames = 30;
const char* const kKey = "5f1c0a9e3b7d4e21a8c6f0b2d9e4a713";

// Folders of a device that ran the game before: a 30-game list with its icons in the cache.
struct Device {
    fs::path root = fs::temp_directory_path() / ("nimbleton-bench-moregames-" + std::to_string(::getpid()));
    Device() {
        const fs::path images = fs::path(NIMBLETON_SOURCE_DIR) / "tools/refserver/data/promo/images";
        const fs::path cache = root / "documents/velmoramoreApps";
        std::vector<std::string> icons;
        for (const auto& e : fs::directory_iterator(images))
            if (e.path().filename().string().rfind("icon_", 0) == 0) icons.push_back(e.path().string());
        std::sort(icons.begin(), icons.end());
        std::string list;
        for (int i = 0; i < kGames; ++i) {
            const int campaign = 40 + i % 3, game = 101 + i;
            const std::string key = std::to_string(campaign) + "_" + std::to_string(game);
            list += (i ? "," : "") + key;
            const fs::path dir = cache / std::to_string(campaign) / std::to_string(game);
            nlohmann::json info = {{"campaign_id", campaign},
                                   {"id_game", game},
                                   {"title", "Game number " + std::to_string(i + 1)},
                                   {"icon_url", "http://127.0.0.1:9/i.png"},
                                   {"icon_last_update", "2026-11-20"},
                                   {"market_url", "market://details?id=x"},
                                   {"featured", i % 4 == 0},
                                   {"priority", 90 - i},
                                   {"icon_loaded", true},
                                   {"icon_bmp", nullptr}};
            engine::LengthPrefixedFile::write(dir / "info.jsn", info.dump());
            fs::create_directories(dir);
            if (!icons.empty())
                fs::copy_file(icons[std::size_t(i) % icons.size()], dir / "ico.ibm",
                              fs::copy_options::overwrite_existing);
        }
        engine::LengthPrefixedFile::write(cache / (std::string("list_") + kKey + ".jsn"), list);
    }
    ~Device() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The list on the screen of a device with the cache, its icons decoded, nothing else on the stage.
struct ListScene {
    Device device;
    engine::Run run;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<nimbleton::MoreGamesApp> list;
    nimbleton::MoreGamesViewScreen* view = nullptr;
    std::string error;
    // Which arrow is held: +1 down, -1 up, 0 none yet.
    int direction = 0;

    ListScene() {
        engine::AppFolders::overrideRoot(device.root);
        if (!nimbleton::loadGameAssets()) error = "the game's library did not load";
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        list = std::make_unique<nimbleton::MoreGamesApp>(kKey, [](const nimbleton::GameInfo&) {});
        auto owned = std::make_unique<nimbleton::MoreGamesViewScreen>(*list);
        view = owned.get();
        list->setView(std::move(owned));
        for (int i = 0; i < 3; ++i) list->iconTick();  // the icons decoded from the disk cache
        list->show(&app->stage());
        for (int i = 0; i < 3; ++i) app->step();
        if (list->viewList().size() != std::size_t(kGames)) error = "the cache was not read whole";
        for (int i = 0; i < kGames; ++i)
            if (!list->getGameInfo(i) || !list->getGameInfo(i)->icon_bmp) error = "an icon is missing";
    }
    ~ListScene() {
        list.reset();
        app.reset();
        engine::AppFolders::clearOverride();
    }
    engine::DisplayObjectPtr arrow(int dir) const {
        return view->skin()->child<engine::DisplayObject>(dir == 1 ? "btnDown" : "btnUp");
    }
    // One frame of scrolling; at an end the finger moves to the other arrow and holds it.
    void frame() {
        if (direction == 0 || atEnd()) {
            direction = direction == 1 ? -1 : 1;
            if (auto b = arrow(direction)) {
                auto r = b->getBounds(&app->stage());
                app->pointerUp(r.x + r.width / 2, r.y + r.height / 2);
                app->pointerDown(r.x + r.width / 2, r.y + r.height / 2);
            }
        }
        app->step();
    }
    bool atEnd() const {
        auto b = arrow(direction);
        return !b || !b->visible;
    }
};

struct Recycling {
    double recycled = 0, recycleFrameAllocs = 0, moveFrameAllocs = 0, rowsPerRecycleFrame = 0;
    double rasters = 0, textRasters = 0, rowsMade = 0, rowPictures = 0, picturesKept = 0;
};
Recycling gRecycling;  // filled by the scrolling benchmark, printed by main

void BM_MoreGamesScrollFrame(benchmark::State& state) {
    ListScene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    auto* view = scene.view;
    // Warm-up: one scroll to the end and back, so every game's title and icon were shown once.
    int guard = 0;
    while (guard++ < 2000 && !(scene.direction == -1 && scene.atEnd())) scene.frame();

    // Counted: two more scrolls down and up. Frames that recycle rows are told apart from frames
    // that only move them: what a recycling frame allocates beyond a moving one is the recycling's.
    const uint64_t raster0 = engine::Raster::create(1, 1)->uid();
    const uint64_t text0 = engine::TextField::totalRasterizations();
    const int pictures0 = view->rowPicturesDrawn();
    int recycled = 0, top = view->glbTop(), turns = 0, lastDirection = scene.direction;
    double recycleFrames = 0, recycleAllocs = 0, moveFrames = 0, moveAllocs = 0;
    guard = 0;
    while (guard++ < 4000 && turns < 5) {
        const unsigned long long before = gAllocations.load();
        scene.frame();
        const double allocs = double(gAllocations.load() - before);
        if (view->glbTop() != top) {
            recycled += std::abs(view->glbTop() - top);
            recycleFrames += 1;
            recycleAllocs += allocs;
        } else if (scene.direction == lastDirection) {
            moveFrames += 1;
            moveAllocs += allocs;
        }
        top = view->glbTop();
        if (scene.direction != lastDirection) ++turns;
        lastDirection = scene.direction;
    }
    auto& g = gRecycling;
    g.recycled = recycled;
    g.recycleFrameAllocs = recycleFrames > 0 ? recycleAllocs / recycleFrames : 0;
    g.moveFrameAllocs = moveFrames > 0 ? moveAllocs / moveFrames : 0;
    g.rowsPerRecycleFrame = recycleFrames > 0 ? recycled / recycleFrames : 0;
    g.rasters = double(engine::Raster::create(1, 1)->uid() - raster0 - 1);
    g.textRasters = double(engine::TextField::totalRasterizations() - text0);
    g.rowsMade = view->rowsMade();
    g.rowPictures = view->rowPicturesDrawn() - pictures0;
    g.picturesKept = double(view->rowPicturesKept());

    for (auto _ : state) scene.frame();
}

}  // namespace

using bench::BM_BlendedTextureCopy;
using bench::BM_MemcpyFrame;
using bench::BM_TextureCopy;
BENCHMARK(BM_MemcpyFrame)->MinTime(0.5);
BENCHMARK(BM_TextureCopy)->MinTime(0.5);
BENCHMARK(BM_BlendedTextureCopy)->MinTime(0.5);
BENCHMARK(BM_MoreGamesScrollFrame)->MinTime(2.0);

int main(int argc, char** argv) {
    engine::Platform platform(true);
    bench::RatioReporter rep;
    if (!bench::runWithRatios(argc, argv, rep)) return 1;
    auto& t = rep.ns;
    if (t.count("BM_MoreGamesScrollFrame")) {
        const double frame = t["BM_MoreGamesScrollFrame"];
        std::printf("\nscrolling frame of the more-games list (%.3f ms):\n", frame / 1e6);
        if (t.count("BM_MemcpyFrame"))
            std::printf("  against a memcpy of one 1280 x 768 RGBA frame     %6.2f x\n",
                        frame / t["BM_MemcpyFrame"]);
        if (t.count("BM_TextureCopy")) {
            const double ratio = frame / t["BM_TextureCopy"];
            std::printf("  against a full-screen texture copy               %6.2f x (goal 1.5 x) %s\n", ratio,
                        ratio <= 1.5 ? "OK" : "OVER");
        }
        if (t.count("BM_BlendedTextureCopy"))
            std::printf("  against a blended full-screen texture copy       %6.2f x\n",
                        frame / t["BM_BlendedTextureCopy"]);
        const auto& r = gRecycling;
        std::printf("recycling, over %.0f recycled rows (two scrolls down and up, after a warm-up pass):\n",
                    r.recycled);
        std::printf("  row clips made                %.0f (the pool)\n", r.rowsMade);
        std::printf("  heap allocations per frame    %.1f moving rows, %.1f recycling %.1f rows",
                    r.moveFrameAllocs, r.recycleFrameAllocs, r.rowsPerRecycleFrame);
        std::printf(" (%.1f more per recycled row)\n",
                    r.rowsPerRecycleFrame > 0
                        ? (r.recycleFrameAllocs - r.moveFrameAllocs) / r.rowsPerRecycleFrame
                        : 0.0);
        std::printf("  pictures made                 %.0f\n", r.rasters);
        std::printf("  text rasterizations           %.0f\n", r.textRasters);
        std::printf("  row pictures drawn            %.0f (%.0f kept, one per game)\n", r.rowPictures,
                    r.picturesKept);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
