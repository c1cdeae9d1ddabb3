// The popup interpreter's costs against baselines measured in the same run:
// - parsing a 20 KB script and building its first popup, against a plain pass over the same bytes;
// - building a popup from the script read once, against reading the text again for every build;
// - the per-frame pass over a popup of 30 elements with the commands read once, against reading each
//   command text at every frame, and against the 1/30 s of a frame (goal: under 1 %).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/privacy/CompiledScript.h"
#include "game/privacy/CtrlEU.h"
#include "game/privacy/PopupView.h"

namespace {

using nimbleton::CtrlEU;

// A script of the shape the consent server sends: a head, then popups of ctrl elements with positions,
// presses, start and per-frame commands with conditions.
std::string makeScript(std::size_t targetBytes, int elementsPerPopup) {
    std::string s =
        "btnMainConsent.scaleX:'0', aspectStageWH:'1.6666666666666667', onStart:' int_callback=null; "
        "int_iba=1; str_country=str_DE; int_age=null; int_coppa=0;'\npopup_group:{\n";
    for (int p = 0; s.size() < targetBytes; ++p) {
        s += "  popup_" + std::to_string(p) + ":{\n";
        for (int e = 0; e < elementsPerPopup; ++e) {
            std::string n = "ctrl_e" + std::to_string(e);
            s += "    " + n + ":{ x:'" + std::to_string(e * 10 - 150) + "', y:'" + std::to_string(e * 7) +
                 "', alpha:'0.9', onPress:' int_age=" + std::to_string(e) + "; goto=popup_" +
                 std::to_string(p + 1) + ";', onEf:' if(" + n +
                 ".clicked==true)[int_pressed=" + std::to_string(e) + ";];' }\n";
        }
        s += "  },\n";
    }
    s += "}\n";
    return s;
}

struct Env {
    Env() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbleton-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) root = made;
        engine::AppFolders::overrideRoot(root);
        engine::run().closeStore();
        engine::setLogSink([](const std::string&, bool) {});
        stage = engine::Stage::create();
    }
    ~Env() {
        engine::setLogSink(nullptr);
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::shared_ptr<CtrlEU> make() {
        auto c = std::make_shared<CtrlEU>(false);
        c->screenSizeFun = [] { return std::pair<int, int>{1280, 768}; };
        stage->addChild(c);
        return c;
    }
    std::filesystem::path root;
    engine::StagePtr stage;
};

Env& env() {
    static Env e;
    return e;
}

const std::string& script20k() {
    static const std::string s = makeScript(20 * 1024, 30);
    return s;
}

// The baseline: one pass over the bytes that looks at each of them.
void BM_PlainPass(benchmark::State& state) {
    const std::string& s = script20k();
    for (auto _ : state) {
        std::size_t marks = 0;
        for (char c : s) marks += (c == '{') + (c == '\'');
        benchmark::DoNotOptimize(marks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_PlainPass);

// Parse and first popup, without the record write of a first run (that is the store's cost): with
// int_agree set, parse reads head and popups and stores nothing; the first popup is then built.
void BM_ParseAndFirstPopup(benchmark::State& state) {
    const std::string& s = script20k();
    auto ctrl = env().make();
    ctrl->setVal("int_agree", nimbleton::ScriptValue::ofInt(0));
    for (auto _ : state) {
        ctrl->parse(s);
        ctrl->makePopup(ctrl->script()->popups.front().name);
        benchmark::DoNotOptimize(ctrl->curPopUp->numChildren());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_ParseAndFirstPopup);

// The same as a first run does it: the script is also written to the record "velEU".
void BM_ParseAndFirstPopupWithRecord(benchmark::State& state) {
    const std::string& s = script20k();
    auto ctrl = env().make();
    for (auto _ : state) {
        ctrl->parse(s);
        benchmark::DoNotOptimize(ctrl->curPopUp->numChildren());
    }
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_ParseAndFirstPopupWithRecord)->Unit(benchmark::kMicrosecond);

// One frame of the per-frame pass over the 30 elements of the first popup, every one with a condition.
void BM_FramePass30(benchmark::State& state) {
    auto ctrl = env().make();
    ctrl->setVal("int_agree", nimbleton::ScriptValue::ofInt(0));
    ctrl->parse(script20k());
    ctrl->makePopup(ctrl->popupList().front().first);
    if (ctrl->elementNames().size() != 31) state.SkipWithError("the first popup does not hold 30 elements");
    for (auto _ : state) ctrl->onEnterFrame();
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_FramePass30)->Unit(benchmark::kMicrosecond);

// A popup built from the script as it was read when it arrived.
void BM_BuildFromCompiled(benchmark::State& state) {
    auto ctrl = env().make();
    ctrl->setVal("int_agree", nimbleton::ScriptValue::ofInt(0));
    ctrl->parse(script20k());
    const std::string first = ctrl->popupList().front().first;
    for (auto _ : state) {
        ctrl->interpreter().newBudget();  // each build in a frame of its own
        ctrl->makePopup(first);
        benchmark::DoNotOptimize(ctrl->curPopUp->numChildren());
    }
    if (ctrl->curPopUp->numChildren() != 30) state.SkipWithError("the popup was not built");
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_BuildFromCompiled)->Unit(benchmark::kMicrosecond);

// The same popup when the text is read again for each build, as the interpreter did before.
void BM_BuildFromText(benchmark::State& state) {
    auto ctrl = env().make();
    ctrl->setVal("int_agree", nimbleton::ScriptValue::ofInt(0));
    ctrl->parse(script20k());
    const std::string first = ctrl->popupList().front().first;
    for (auto _ : state) {
        ctrl->interpreter().newBudget();
        nimbleton::CommandCache fresh(CtrlEU::MAX_COMMAND_DEPTH);
        ctrl->run(nimbleton::compileScript(script20k(), fresh, nimbleton::PopupView::MAX_ELEMENTS));
        ctrl->makePopup(first);
        benchmark::DoNotOptimize(ctrl->curPopUp->numChildren());
    }
    if (ctrl->curPopUp->numChildren() != 30) state.SkipWithError("the popup was not built");
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_BuildFromText)->Unit(benchmark::kMicrosecond);

// The pass when every element's command text is read again at every frame, as before.
void BM_FramePass30FromText(benchmark::State& state) {
    auto ctrl = env().make();
    ctrl->setVal("int_agree", nimbleton::ScriptValue::ofInt(0));
    ctrl->parse(script20k());
    ctrl->makePopup(ctrl->popupList().front().first);
    auto& view = ctrl->view();
    for (auto _ : state) {
        for (const auto& e : view.frameEntries()) {
            if (const std::string* text = view.frameCommands(e)) {
                auto list = nimbleton::compileCommands(*text, CtrlEU::MAX_COMMAND_DEPTH);
                ctrl->interpreter().run(*list);
            }
        }
        ctrl->interpreter().newBudget();
    }
    ctrl->dispose();
    ctrl->removeFromParent();
}
BENCHMARK(BM_FramePass30FromText)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each run, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred) {
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    env();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.seconds;
    std::printf("\nscript size: %zu bytes\n", script20k().size());
    if (t.count("BM_PlainPass") && t.count("BM_ParseAndFirstPopup")) {
        std::printf("parse + first popup / plain pass over the same bytes: %.1f x\n",
                    t["BM_ParseAndFirstPopup"] / t["BM_PlainPass"]);
    }
    if (t.count("BM_PlainPass") && t.count("BM_ParseAndFirstPopupWithRecord")) {
        std::printf("parse + first popup + record write / plain pass: %.1f x\n",
                    t["BM_ParseAndFirstPopupWithRecord"] / t["BM_PlainPass"]);
    }
    if (t.count("BM_BuildFromCompiled") && t.count("BM_BuildFromText")) {
        std::printf(
            "build from the script read once / reading the text for each build: %.2f (goal: under 1)\n",
            t["BM_BuildFromCompiled"] / t["BM_BuildFromText"]);
    }
    if (t.count("BM_FramePass30") && t.count("BM_FramePass30FromText")) {
        std::printf("per-frame pass, commands read once / read at every frame: %.2f (goal: at most 1)\n",
                    t["BM_FramePass30"] / t["BM_FramePass30FromText"]);
    }
    if (t.count("BM_FramePass30")) {
        double share = t["BM_FramePass30"] / (1.0 / 30.0) * 100.0;
        std::printf("per-frame pass over 30 elements / 1/30 s frame: %.4f %% (goal: under 1 %%) %s\n", share,
                    share < 1.0 ? "OK" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
