// Hostile popup scripts (the seeds of the fuzz targets) played frame by frame: each frame stays within its
// bounds, counted, not timed: at most one write of the consent record, no more elements than a popup may
// hold, no picture scaled past the limit, no drawn frame allocating pictures much past the screen's size,
// and a bounded amount of log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Raster.h"
#include "engine/time/Clock.h"
#include "game/privacy/PropertyPath.h"
#include "tests/game/privacy/PrivacyTestSupport.h"

namespace nimbleton {
namespace {

constexpr std::size_t kLogBytesPerFrame = 64 * 1024;
// The largest picture a frame of a popup may allocate: a few full 1280 x 768 screens.
constexpr std::size_t kPixelBytesPerFrame = 4 * 1280 * 768 * 4;

class HostileScriptsTest : public test::PrivacyTest {};

std::string readSeed(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(HostileScriptsTest, EveryFrameStaysWithinItsBounds) {
    const auto seeds = std::filesystem::path(NIMBLETON_SOURCE_DIR) / "fuzz" / "seeds";
    int played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++played;
        std::size_t logBytes = 0;
        std::string lastLog;
        engine::setLogSink([&](const std::string& line, bool) {
            logBytes += line.size() + 1;
            lastLog = line;
        });
        make(false);
        engine::run().clock().countFrame();
        ctrl->parse(readSeed(entry.path()));
        SDL_Surface* drawn = SDL_CreateRGBSurfaceWithFormat(0, 1280, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int frame = 0; frame < 6; ++frame) {
            engine::run().clock().countFrame();
            logBytes = 0;
            const auto writes = ctrl->record().diskWrites();
            ctrl->onEnterFrame();
            EXPECT_LE(ctrl->record().diskWrites() - writes, 1u) << "frame " << frame;
            EXPECT_LE(static_cast<std::size_t>(ctrl->curPopUp->numChildren()), PopupView::MAX_ELEMENTS);
            EXPECT_LE(logBytes, kLogBytesPerFrame) << "frame " << frame;
            for (const auto& child : ctrl->curPopUp->children()) {
                EXPECT_LE(std::abs(child->scaleX), MAX_SCRIPT_SCALE);
                EXPECT_LE(std::abs(child->scaleY), MAX_SCRIPT_SCALE);
            }
            // No log line of a script's making holds a line break: nothing can forge a line.
            EXPECT_EQ(lastLog.find('\n'), std::string::npos);
            // Drawn as the screen is: a picture at a large scale allocates what shows, not its size.
            engine::Raster::resetLargestBuffer();
            engine::renderToSurface(drawn, *stage, engine::Matrix{}, true);
            EXPECT_LE(engine::Raster::largestBuffer(), kPixelBytesPerFrame) << "frame " << frame;
        }
        SDL_FreeSurface(drawn);
        engine::setLogSink(nullptr);
    }
    EXPECT_GE(played, 8);
}

TEST_F(HostileScriptsTest, APopupHoldsAtMostItsCapOfElements) {
    make(false);
    std::string script = "popup_group:{ p:{ ";
    for (int i = 0; i < 600; ++i) script += "ctrl_" + std::to_string(i) + ":{} ";
    script += "} }";
    engine::LogCapture log;
    ctrl->parse(script);
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 500);
    EXPECT_TRUE(log.contains("has 600 elements; only the first 500 are built"));
}

}  // namespace
}  // namespace nimbleton
