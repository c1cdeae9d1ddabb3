// Start of the promotion client (the disk cache of an 11-game list read and its icons decoded, the
// installed-games record loaded, the first auth request queued) against one full-screen texture copy
// on the software renderer, measured in the same run. The goal: less than one frame at 30 fps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/PromoConsent.h"
#include "game/promotion/VelMora.h"
#include "game/settings/Settings.h"

namespace fs = std::filesystem;

namespace {

// The same text names the list file that Device writes and is handed to initWithData, so both
// sides must go on using this one constant.
const char* const kKey = "5f1c0a9e3b7d4e21a8c6f0b2d9e4a713";

// Folders of a device that ran the game before: an 11-game list with its icons in the cache.
struct Device {
    // The process id keeps two runs at the same time apart. Within one process every Device has
    // the same root, so one must be gone before the next is built.
    fs::path root = fs::temp_directory_path() / ("nimbleton-bench-promo-" + std::to_string(::getpid()));
    Device() {
        const fs::path images = fs::path(NIMBLETON_SOURCE_DIR) / "tools/refserver/data/promo/images";
        const fs::path cache = root / "documents/velmoramoreApps";
        std::vector<std::string> icons;
        for (const auto& e : fs::directory_iterator(images))
            if (e.path().filename().string().rfind("icon_", 0) == 0) icons.push_back(e.path().string());
        // A directory walk has no fixed order; sorting gives each game the same icon on every run.
        std::sort(icons.begin(), icons.end());
        std::string list;
        for (int i = 0; i < 11; ++i) {
            // Campaigns cycle through 40, 41 and 42 while game ids run from 101 to 111: i = 4
            // gives the key "41_105" and the folder 41/105.
            const int campaign = 40 + i % 3, game = 101 + i;
            const std::string key = std::to_string(campaign) + "_" + std::to_string(game);
            list += (i ? "," : "") + key;
            const fs::path dir = cache / std::to_string(campaign) / std::to_string(game);
            nlohmann::json info = {{"campaign_id", campaign},
                                   {"id_game", game},
                                   {"title", "Game " + key},
                                   {"icon_url", "http://127.0.0.1:9/i.png"},
                                   {"icon_last_update", "2026-11-20"},
                                   {"market_url", "market://details?id=x"},
                                   {"featured", i == 0},
                                   {"priority", 90 - i},
                                   {"icon_loaded", true},
                                   {"icon_bmp", nullptr}};
            engine::LengthPrefixedFile::write(dir / "info.jsn", info.dump());
            // copy_file makes no missing folders, so this one must exist by now; it is no error if
            // it already does.
            fs::create_directories(dir);
            // With fewer than 11 icons the index wraps: with 4 icons, i = 4 takes the first again.
            fs::copy_file(icons[std::size_t(i) % icons.size()], dir / "ico.ibm",
                          fs::copy_options::overwrite_existing);
        }
        engine::LengthPrefixedFile::write(cache / (std::string("list_") + kKey + ".jsn"), list);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Device() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Nanoseconds, filled in by RatioReporter and read by main; 0 means that benchmark gave no figure.
double g_copyNs = 0, g_startNs = 0;

void BM_FullScreenCopy(benchmark::State& state) {
    // Declared before the app so that it is destroyed after it.
    engine::Platform platform(true);
    engine::App app(std::make_unique<engine::HeadlessBackend>(), 30);
    SDL_Renderer* r = app.backend().renderer();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF336699);
    SDL_Texture* full = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    for (auto _ : state) {
        SDL_RenderCopy(r, full, nullptr, nullptr);
        SDL_RenderPresent(r);
    }
    // Must come before the app goes at the end of the scope, since the texture belongs to its
    // renderer.
    SDL_DestroyTexture(full);
}

void BM_ClientStart(benchmark::State& state) {
    Device device;
    nimbleton::Settings::overridePromoServer("http://127.0.0.1:9");
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Each pass builds its own Run with the timer paused, so only initWithData and
            // iconTick are timed.
            auto run = std::make_unique<engine::Run>();
            engine::AppFolders::overrideRoot(device.root);
            engine::run().store().read("velEU");  // the store is open by the time the client starts
            nimbleton::overridePromoConsent([] { return nimbleton::PromoConsent{true, true, "bench-id"}; });
            state.ResumeTiming();

            nimbleton::VelMora::initWithData(kKey);
            nimbleton::VelMora::moreGamesApp()->iconTick();  // the icons decoded at the next frame

            state.PauseTiming();
            // Index 10 is the last of the 11 games, so its entry and decoded icon show that the
            // list was read to its end. The null test comes first because the next operand
            // dereferences the result.
            if (!nimbleton::VelMora::moreGamesApp()->getGameInfo(10) ||
                !nimbleton::VelMora::moreGamesApp()->getGameInfo(10)->icon_bmp ||
                engine::run().http().pendingCount() != 1) {
                state.SkipWithError("the cache was not read whole");
            }
            // Torn down while the timer is paused, so the cost stays out of the figure.
            run.reset();
        }
        state.ResumeTiming();
    }
    nimbleton::Settings::overridePromoServer("");
}

}  // namespace

BENCHMARK(BM_FullScreenCopy)->MinTime(1.0);
BENCHMARK(BM_ClientStart)->MinTime(1.0)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            // The adjusted time is in the run's own unit: 2.5 from the millisecond benchmark
            // becomes 2.5e6 ns, while the copy, left at the default unit, is in nanoseconds
            // already.
            double ns = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            // function_name is the bare name, without the min_time suffix that the printed name
            // carries.
            if (r.run_name.function_name == "BM_FullScreenCopy") g_copyNs = ns;
            if (r.run_name.function_name == "BM_ClientStart") g_startNs = ns;
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // A filter on the command line can leave one benchmark out; then no ratio is printed and
    // nothing is divided by zero.
    if (g_copyNs > 0 && g_startNs > 0) {
        std::printf("client start / full-screen copy = %.2f\n", g_startNs / g_copyNs);
        // A frame is 1e9 / 30 ns, so a start of 5e6 ns prints as 5.00 ms and 15%.
        std::printf("client start = %.2f ms of the 33.3 ms frame at 30 fps (%.0f%%)\n", g_startNs / 1e6,
                    100.0 * g_startNs / (1e9 / 30));
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
