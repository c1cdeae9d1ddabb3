// Text fitting by the language manager against one full-screen texture copy on the same renderer:
// fitting one promotion label (start size 30, two shrink steps), and redoing 30 registered fields
// after a language change (the redo alone, and the whole change with its stored choice). The
// whole change must stay below one frame at 30 fps (33 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextField.h"
#include "game/localization/LocVELMORA.h"

using namespace engine;
using nimbleton::LocalizationVel;
using nimbleton::LocVELMORA;

namespace {

// The format is set before any text is given, so text set later takes this regular-weight face at
// the given size.
TextFieldPtr labelField(double w, double h, double size) {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", size, 0x3B2A20));
    tf->setBoxSize(w, h);
    return tf;
}

// Bold width of a text at a size.
double boldWidth(const std::string& text, double size) {
    auto tf = labelField(2000, 200, size);
    TextFormat f("FontHouse", size, 0x3B2A20, true);
    tf->setDefaultTextFormat(f);
    tf->setText(text);
    return tf->textWidth();
}

struct Bench {
    // Declared first, so it is set up before the app and torn down after it.
    Platform platform{true};
    std::unique_ptr<App> app;
    SDL_Texture* full = nullptr;
    TextFieldPtr label;
    std::vector<TextFieldPtr> fields;
    // Counts language changes. It lives here and not in the benchmark body because the library may
    // call that body several times, and the alternation must carry on across the calls.
    int flip = 0;

    Bench() {
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF336699);
        full = SDL_CreateTextureFromSurface(app->backend().renderer(), s);
        SDL_FreeSurface(s);
        // Stores EN as the choice before the manager is asked for below, so the first change of
        // the benchmark, to DE, is a real one.
        run().store().write(LocalizationVel::STORE_RECORD, {{LocalizationVel::STORE_FIELD, "EN"}});
        LocVELMORA& m = LocVELMORA::INS();
        // A box that "MORE GAMES" fits at 28 points and not at 29: the fit from 30 tries 29, then 28.
        const double w = (boldWidth("MORE GAMES", 28) + boldWidth("MORE GAMES", 29)) / 2 + 5;
        label = labelField(w, 60, 29);
        m.writeInArea(label, "MORE GAMES", 1, 29);
        // The more-games list's labels: a header, and the install and "new" labels of its rows.
        for (int i = 0; i < 30; ++i) {
            // Ten fields of each kind: i = 0 is a header, 1 an install label, 2 a "new" label, 3 a
            // header again.
            int kind = i % 3;
            auto tf = kind == 0   ? labelField(640, 90, 60)
                      : kind == 1 ? labelField(240, 60, 36)
                                  : labelField(120, 40, 26);
            const char* key = kind == 0   ? LocVELMORA::IDS_TR_MORE_GAMES
                              : kind == 1 ? LocVELMORA::IDS_TR_INSTALL
                                          : LocVELMORA::IDS_TR_NEW;
            m.locText(tf, key, 1, true, LocalizationVel::CASE_UP);
            // Holds on to the fields for as long as the benchmarks run.
            fields.push_back(tf);
        }
    }
    ~Bench() {
        // The texture goes before the app, because it was made by the renderer of the app's
        // backend.
        SDL_DestroyTexture(full);
        app.reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The process id in the name keeps two runs at once out of each other's store.
    const auto root =
        std::filesystem::temp_directory_path() / ("nimbleton-bench-l10n-" + std::to_string(::getpid()));
    // Must come before Bench is built, since its constructor already writes to the store.
    AppFolders::overrideRoot(root);
    benchmark::Initialize(&argc, argv);
    // Outlives the block below: the reporter fills it by reference and the ratios are read after
    // the scene is gone.
    std::map<std::string, double> ns;
    {
        // The benchmark bodies refer to this object, so it must live until RunSpecifiedBenchmarks
        // returns.
        auto b = std::make_unique<Bench>();
        Bench& bench = *b;
        benchmark::RegisterBenchmark("BM_FullScreenCopy", [&](benchmark::State& state) {
            SDL_Renderer* r = bench.app->backend().renderer();
            for (auto _ : state) {
                SDL_RenderCopy(r, bench.full, nullptr, nullptr);
                // SDL may only queue the copy; presenting makes it happen inside the timed loop.
                SDL_RenderPresent(r);
            }
        })->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_FitPromotionLabel", [&](benchmark::State& state) {
            for (auto _ : state) LocVELMORA::INS().writeInArea(bench.label, "MORE GAMES", 1, 29);
            // Shows the size the fit ended on, or 0 if the format carries none.
            state.counters["size"] = bench.label->getTextFormat().size.value_or(0);
        })->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_Redo30Fields", [&](benchmark::State& state) {
            for (auto _ : state) LocVELMORA::INS().redrawTextFieldsText();
        })->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_LanguageChange30Fields", [&](benchmark::State& state) {
            for (auto _ : state) {
                // Alternates between two languages, as a person choosing another language would.
                const char* code = (bench.flip++ % 2) ? "FR" : "DE";
                // The choice is written first because the next call reads it back from the store.
                run().store().write(LocalizationVel::STORE_RECORD, {{LocalizationVel::STORE_FIELD, code}});
                LocVELMORA::INS().loadCookiesOrUseOSlangOrSetDefault();
            }
        })->MinTime(1.0);

        class Ratios : public benchmark::ConsoleReporter {
        public:
            explicit Ratios(std::map<std::string, double>& out) : out_(out) {}
            void ReportRuns(const std::vector<Run>& runs) override {
                ConsoleReporter::ReportRuns(runs);
                // Keyed by the bare function name, without the min_time suffix of the full name,
                // so the lookups in main match. Times are in nanoseconds, the default unit; a
                // later run of the same name replaces the earlier one.
                for (auto& r : runs) out_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }

        private:
            std::map<std::string, double>& out_;
        } reporter(ns);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        b.reset();
    }
    // A benchmark left out by a filter reads as 0 here. Without the baseline no ratio is printed,
    // which also avoids dividing by zero.
    const double copy = ns["BM_FullScreenCopy"];
    if (copy > 0) {
        std::printf("fit one label / full-screen copy = %.2f\n", ns["BM_FitPromotionLabel"] / copy);
        std::printf("redo of 30 fields / full-screen copy = %.2f\n", ns["BM_Redo30Fields"] / copy);
        // Nanoseconds over 1e6 give milliseconds: 12,000,000 ns prints as 12.00 ms.
        std::printf("language change with 30 fields / full-screen copy = %.2f (%.2f ms; limit 33 ms)\n",
                    ns["BM_LanguageChange30Fields"] / copy, ns["BM_LanguageChange30Fields"] / 1e6);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw, and the exit code stays 0.
    std::filesystem::remove_all(root, ec);
    return 0;
}
