// The decoration screen's picture: drawing bg into the 1280 × 768 picture and encoding it as JPEG,
// against one full-screen texture copy on the same renderer (limit: 10 copies). And the frame of the
// screen while a save dialog is open and while a print job waits on a printer that never answers,
// against the same frame with neither (the frame loop must not block: a ratio near 1).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/Printer.h"
#include "engine/device/SaveDialog.h"
#include "engine/library/Library.h"
#include "game/Bootstrap.h"
#include "game/code/Game4.h"
#include "game/code/main.h"

using namespace engine;

namespace {

// The decoration screen the benchmarks share. Members are destroyed in reverse order, so platform,
// declared first, outlives app.
struct Scene {
    Platform platform{true};
    std::unique_ptr<App> app;
    std::shared_ptr<nimbleton::Game4> game;
    SDL_Texture* full = nullptr;
    // The process id keeps two runs at once apart, so the destructor's remove_all deletes only
    // this run's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nimbleton-bench4-" + std::to_string(getpid()));
    int silentPrinter = -1;
    int silentPort = 0;

    Scene() {
        nimbleton::loadGameAssets();
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        nimbleton::main::petId = 2;
        game = engine::run().library().createAs<nimbleton::Game4>("Game4");
        game->init();
        app->stage().addChild(game);
        for (int i = 0; i < 3; ++i) app->step();
        // Dressed and on the show background, as when the child saves.
        game->cloth()->gotoAndStop(2);
        game->cloth()->visible = true;
        game->ts()->gotoAndStop(2);
        game->ts()->visible = true;
        game->wj()->gotoAndStop(4);
        game->wj()->visible = true;
        if (auto showBt = game->bts()->getChildByName("showBt")) {
            // The press lands at the centre of the button's bounds: a left edge of 100 and a width
            // of 60 give x = 130.
            auto c = showBt->getBounds(nullptr);
            app->pointerDown(c.x + c.width / 2, c.y + c.height / 2);
            app->pointerUp(c.x + c.width / 2, c.y + c.height / 2);
        }
        for (int i = 0; i < 30; ++i) app->step();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF336699);
        // The surface has an alpha channel, so its texture blends by default: the limit of 10
        // counts blended copies.
        full = SDL_CreateTextureFromSurface(app->backend().renderer(), s);
        SDL_FreeSurface(s);

        std::filesystem::create_directories(dir);
        // A listener that takes connections into its backlog and never answers them.
        silentPrinter = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Port 0, left by the zeroed address, lets the system pick a free port, which getsockname
        // reads back. A failure at any step leaves silentPort at 0.
        if (::bind(silentPrinter, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(silentPrinter, 8) == 0 &&
            ::getsockname(silentPrinter, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            silentPort = ntohs(a.sin_port);
    }
    // The texture belongs to the app's renderer, so it must go before app does.
    ~Scene() {
        SDL_DestroyTexture(full);
        game.reset();
        app.reset();
        if (silentPrinter >= 0) ::close(silentPrinter);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Built on the first call and kept until the program exits. Each benchmark calls it before its
// loop, so the set-up is not timed, but changes to the screen carry over to later benchmarks.
Scene& scene() {
    static Scene s;
    return s;
}

// Times per iteration, filled by ReportRuns; 0 means nothing was reported, which main checks for
// its two divisors.
double g_copyNs = 0, g_saveNs = 0, g_frameNs = 0, g_dialogNs = 0, g_printNs = 0;

void BM_FullScreenCopy(benchmark::State& state) {
    Scene& s = scene();
    SDL_Renderer* r = s.app->backend().renderer();
    for (auto _ : state) {
        SDL_RenderCopy(r, s.full, nullptr, nullptr);
        // SDL may queue copies until the present; without it the loop could time little more than
        // queuing.
        SDL_RenderPresent(r);
    }
}

void BM_SavePicture(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.game->pictureJpeg());
}

// Drawing without the JPEG step, to set beside BM_SavePicture in the console table; it enters no
// ratio.
void BM_DrawPicture(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.game->picture());
}

void BM_ShowFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.app->step();
}

void BM_ShowFrameWithSaveDialogOpen(benchmark::State& state) {
    Scene& s = scene();
    std::filesystem::path program = s.dir / "dialog.sh";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is started. Its 600-second sleep far outlasts the half-second measurement.
    std::ofstream(program) << "#!/bin/sh\nsleep 600\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    DesktopSaveDialog dialog(program, DesktopSaveDialog::Kind::Zenity);
    auto open = dialog.offer(s.game->pictureJpeg(), "Nimbleton.jpg", [](const SaveDialog::Result&) {});
    for (auto _ : state) s.app->step();
    // Had the dialog ended, the loop would have timed plain frames, and a ratio near 1 would prove
    // nothing.
    if (!dialog.busy()) state.SkipWithError("the dialog closed early");
}

void BM_ShowFrameWithPrintWaiting(benchmark::State& state) {
    Scene& s = scene();
    // The system completes the connection from the backlog though no code accepts it, so the job
    // connects but gets no reply.
    CupsPrinter printer({"", "ipp://127.0.0.1:" + std::to_string(s.silentPort) + "/ipp/print", 3000});
    auto picture = s.game->picture();
    auto job = printer.print(*picture->raster(), "Nimbleton", [](const Printer::Result&) {});
    for (auto _ : state) s.app->step();
    if (!printer.busy()) state.SkipWithError("the print job ended early");
}

}  // namespace

BENCHMARK(BM_FullScreenCopy)->MinTime(1.0);
BENCHMARK(BM_SavePicture)->MinTime(1.0);
BENCHMARK(BM_DrawPicture)->MinTime(0.5);
BENCHMARK(BM_ShowFrame)->MinTime(0.5);
BENCHMARK(BM_ShowFrameWithSaveDialogOpen)->MinTime(0.5);
BENCHMARK(BM_ShowFrameWithPrintWaiting)->MinTime(0.5);

// Picks times by function_name, which leaves out suffixes such as the minimum time, so the plain
// names match. The five share the default time unit, which cancels in the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            const std::string& f = r.run_name.function_name;
            if (f == "BM_FullScreenCopy") g_copyNs = r.GetAdjustedRealTime();
            if (f == "BM_SavePicture") g_saveNs = r.GetAdjustedRealTime();
            if (f == "BM_ShowFrame") g_frameNs = r.GetAdjustedRealTime();
            if (f == "BM_ShowFrameWithSaveDialogOpen") g_dialogNs = r.GetAdjustedRealTime();
            if (f == "BM_ShowFrameWithPrintWaiting") g_printNs = r.GetAdjustedRealTime();
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Saving in 6,000,000 ns against a copy in 1,000,000 ns prints 6.00. The limit is only
    // printed: going over it does not change the exit code.
    if (g_copyNs > 0) std::printf("save picture / full-screen copy = %.2f (limit 10)\n", g_saveNs / g_copyNs);
    if (g_frameNs > 0) {
        std::printf("frame with the save dialog open / frame = %.2f (near 1: no blocking)\n",
                    g_dialogNs / g_frameNs);
        std::printf("frame with a print job waiting / frame = %.2f (near 1: no blocking)\n",
                    g_printNs / g_frameNs);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
