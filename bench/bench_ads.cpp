// Frame cost of the cover with the ad controller's covers up, against the same cover without them,
// on the software renderer: the loading clip and the black transition rectangle up while a test
// interstitial is open (limit: 1.2 times the plain cover's frame), and for reference the loading
// clip alone while it fills its bar (its pet hopping, hearts rising).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "game/Bootstrap.h"
#include "game/ads/AdMobController.h"
#include "game/ads/SimulatedAdsSdk.h"

namespace {

using nimbleton::AdMobController;

struct Bench {
    engine::Platform platform{true};
    std::unique_ptr<engine::App> app;
    std::shared_ptr<nimbleton::SimulatedAdsSdk> sim;
    std::shared_ptr<AdMobController> ad;
    double plainNs = 0, fillingNs = 0, coveredNs = 0;

    Bench() {
        nimbleton::loadGameAssets();
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        auto cover = engine::run().library().create("KcSkin");
        app->stage().addChild(cover);
        sim = std::make_shared<nimbleton::SimulatedAdsSdk>();
        nimbleton::AdsSdk::install(sim);
        ad = std::make_shared<AdMobController>(app->stagePtr(), "", "int/1", "", "", 1280, 768, false, false);
        steps(3);  // rasterize once, as a running game has
    }
    ~Bench() {
        ad.reset();
        nimbleton::AdsSdk::install(nullptr);
        app.reset();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    // The clip up and filling; the background flag holds its bar so the fill never ends.
    void startFilling() {
        ad->showInterstitialAd(true);
        ad->deactivateMode = true;
        steps(3);
    }
    // The bar full, the ad open: the black cover over the clip. The test ad itself is the network's
    // drawing, not the app's, so it is taken off.
    void openTheAd() {
        ad->deactivateMode = false;
        // A bar that fills too soon after the start fails; the next ask finds the 7 seconds over.
        for (int i = 0; i < 3000 && !sim->adShowing(); ++i) {
            if (!ad->loadingClip()) ad->showInterstitialAd(true);
            app->step();
        }
        if (auto drawn = sim->adOnScreen()) drawn->removeFromParent();
        steps(3);
    }
};

void frames(benchmark::State& state, Bench& b) {
    for (auto _ : state) b.app->step();
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(Bench& b) : b_(b) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_name.function_name == "BM_CoverFrame") b_.plainNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_CoverWithLoadingClip") b_.fillingNs = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_CoverUnderTransitionRect")
                b_.coveredNs = r.GetAdjustedRealTime();
        }
    }

private:
    Bench& b_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench b;
    // In order: each one sets up the state of the next.
    benchmark::RegisterBenchmark("BM_CoverFrame", [&b](benchmark::State& s) { frames(s, b); })->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_CoverWithLoadingClip", [&b](benchmark::State& s) {
        if (!b.ad->loadingClip()) b.startFilling();
        frames(s, b);
    })->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_CoverUnderTransitionRect", [&b](benchmark::State& s) {
        if (!b.ad->transitionRect()) b.openTheAd();
        frames(s, b);
    })->MinTime(1.0);
    RatioReporter rep(b);
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (b.plainNs > 0) {
        std::printf("cover with the loading clip filling / cover = %.2f (for reference)\n",
                    b.fillingNs / b.plainNs);
        std::printf("cover with the loading clip and the transition rectangle / cover = %.2f (limit 1.2)\n",
                    b.coveredNs / b.plainNs);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
