// Every script of the scripted player runs green on the whole app: the first-start tour on a new
// device with the reference server, the engine's demo on its own scene, and the others with a consent
// decision stored by an earlier run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/ads/SimulatedAdsSdk.h"
#include "game/rating/SimulatedRatingSdk.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> scripts() {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(fs::path(NIMBLETON_SOURCE_DIR) / "tools/play/scripts"))
        if (e.path().extension() == ".play") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PlayScriptsTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(PlayScriptsTest, RunsGreen) {
    std::string text = readAll(GetParam());
    bool firstRun = text.find("# start: first-run") != std::string::npos;
    bool demo = text.find("# start: demo") != std::string::npos;
    // Scripts of the ad flow run on the simulated ads and rating SDKs, whatever the build's default.
    HarnessOptions o;
    if (text.find("# start: simulated-ads") != std::string::npos) {
        o.ads = std::make_shared<nimbleton::SimulatedAdsSdk>();
        o.rating = std::make_shared<nimbleton::SimulatedRatingSdk>();
    }
    o.consentStored = !firstRun;
    o.screenshotDir = std::string(NIMBLETON_GEN_DIR) + "/../play-scripts/" + GetParam().stem().string();
    GameHarness h(o);
    if (demo) {
        h.app().stage().removeChildren();
        h.app().stage().addChild(engine::run().library().create("DemoScene"));
    }
    bool ok = h.player().run(text);
    std::string errors;
    for (auto& e : h.player().errors()) errors += e + "\n";
    EXPECT_TRUE(ok) << GetParam().filename().string() << ":\n" << errors;
    EXPECT_FALSE(h.player().screenshots().empty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlayScriptsTest, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string n = info.param.stem().string();
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace e2e
