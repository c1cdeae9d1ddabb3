// Pictures and fills drawn straight into the software target: what shows on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/VectorArt.h"
#include "engine/store/AppFolders.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;

namespace {

// The platform is declared first, so it is there before the app and outlives it. The cast in out()
// is unchecked and holds because the app is built with a HeadlessBackend.
struct Screen {
    Platform platform{true};
    App app{std::make_unique<HeadlessBackend>(), 30};
    HeadlessBackend& out() { return static_cast<HeadlessBackend&>(app.backend()); }
    uint32_t at(int x, int y) { return out().pixel(x, y); }
};

// Compares the four channels one by one, alpha included, as signed numbers so a small negative
// difference doesn't wrap. With the default tolerance, half of 255 may come out as 0x7F or 0x80.
bool near(uint32_t a, uint32_t b, int tol = 2) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
    return true;
}

std::shared_ptr<Bitmap> picture(int w, int h, uint32_t argb) {
    return std::make_shared<Bitmap>(BitmapData::create(w, h, true, argb));
}

}  // namespace

TEST(SoftwareDrawTest, PicturesBlendFadeTintAndStretchOverWhatIsBelow) {
    Screen s;
    s.app.backgroundColor = 0x0000FF;
    struct Case {
        uint32_t argb;
        double alpha, scale, redMultiplier;
        uint32_t expected;  // at the picture's centre, over the blue background
    };
    // The pictures are a single colour, so stretching can't alter the centre and each result comes
    // from the blend alone.
    const Case cases[] = {
        {0xFFFF0000, 1.0, 1.0, 1.0, 0xFFFF0000},  // opaque: replaces
        {0xFFFF0000, 0.5, 1.0, 1.0, 0xFF80007F},  // faded to half: half red, half blue
        {0x80FF0000, 1.0, 1.0, 1.0, 0xFF80007F},  // half-transparent pixels
        {0x00FF0000, 1.0, 1.0, 1.0, 0xFF0000FF},  // transparent: the background shows
        {0xFFFF0000, 1.0, 1.5, 1.0, 0xFFFF0000},  // stretched
        {0xFFFFFFFF, 1.0, 1.0, 0.0, 0xFF00FFFF},  // tinted: red taken out of white
    };
    for (const Case& c : cases) {
        auto b = picture(100, 100, c.argb);
        b->x = 200, b->y = 200;
        b->alpha = c.alpha;
        b->scaleX = b->scaleY = c.scale;
        b->colorTransform.redMultiplier = c.redMultiplier;
        s.app.stage().addChild(b);
        s.app.step();
        // Scaling grows from the top left corner at 200,200: at 1.5 the picture reaches 350 and
        // its centre is 275.
        int centre = 200 + int(50 * c.scale);
        EXPECT_TRUE(near(s.at(centre, centre), c.expected))
            << std::hex << c.argb << " alpha " << c.alpha << " scale " << c.scale << ": "
            << s.at(centre, centre);
        EXPECT_EQ(s.at(150, 150), 0xFF0000FFu) << "outside the picture the background stays";
        // Without this the next picture would blend over this one instead of the background.
        b->removeFromParent();
    }
}

TEST(SoftwareDrawTest, AFullScreenOpaquePictureStandsForTheClearAndDimmingBlendsOverIt) {
    Screen s;
    s.app.backgroundColor = 0x00FF00;
    auto bg = picture(1280, 768, 0xFF336699);
    s.app.stage().addChild(bg);
    auto dim = std::make_shared<Sprite>();
    dim->graphics.beginFill(0x000000, 0.5);
    // Covers the left half only, so column 100 is dimmed and column 1000 shows the picture
    // untouched.
    dim->graphics.drawRect(0, 0, 640, 768);
    s.app.stage().addChild(dim);
    s.app.step();
    EXPECT_EQ(s.at(1000, 400), 0xFF336699u);
    // Half of 0x33, 0x66 and 0x99 is 25.5, 51 and 76.5, hence 1A, 33 and 4D within the tolerance.
    EXPECT_TRUE(near(s.at(100, 400), 0xFF1A334D)) << std::hex << s.at(100, 400);
    // Without the picture the background colour shows again.
    bg->visible = false;
    s.app.step();
    EXPECT_EQ(s.at(1000, 400), 0xFF00FF00u);
    EXPECT_TRUE(near(s.at(100, 400), 0xFF008000)) << std::hex << s.at(100, 400);
}

TEST(RasterDiskCacheTest, EntriesAreCheckedOnReadAndADamagedOneIsMadeAgain) {
    Platform platform(true);
    enginetest::TempDir dir;
    // Set before the disk cache is turned on, so entries land in the temporary folder and none
    // from an earlier run is found.
    AppFolders::overrideRoot(dir.path());
    VectorArt::setDiskCache(true);
    int logged = 0;
    // Counts only lines tagged [display]. The sink refers to a local variable, so it is taken out
    // again before the test ends.
    setLogSink([&](const std::string& line, bool) { logged += line.find("[display]") != std::string::npos; });
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100'><rect width='200' height='100' "
        "fill='#FF5A5F'/></svg>";
    auto first = VectorArt::fromSvg(svg, "test");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->rasterAt(1.0));
    std::filesystem::path file = first->cacheFile(0);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Another picture of the same size has an entry of its own.
    auto other = VectorArt::fromSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100'><rect width='200' height='100' "
        "fill='#7BD389'/></svg>",
        "test");
    // Only the fill colour differs, so the path has to depend on the drawing's content and not
    // just its size or the name passed in.
    EXPECT_NE(other->cacheFile(0), file);

    // The counter is a running total, so the checks compare with its value here.
    uint64_t made = VectorArt::rasterizations();
    auto again = VectorArt::fromSvg(svg, "test");
    EXPECT_EQ(again->rasterAt(1.0)->pixel(100, 50), 0xFFFF5A5Fu);
    EXPECT_EQ(VectorArt::rasterizations(), made) << "an intact entry is read, not made";

    {
        // Opening for both reading and writing keeps the file's content, and one byte in the
        // middle is overwritten. The length stays the same, so a check of size alone would miss
        // it. The block closes the file, which writes the byte out before the next read.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(std::filesystem::file_size(file) / 2));
        f.put('\x42');
    }
    auto third = VectorArt::fromSvg(svg, "test");
    EXPECT_EQ(third->rasterAt(1.0)->pixel(100, 50), 0xFFFF5A5Fu);
    EXPECT_EQ(VectorArt::rasterizations(), made + 1) << "a damaged entry is made again";
    // One line for the whole test: the damaged entry is reported, while making the first and
    // reading the intact one stay silent.
    EXPECT_EQ(logged, 1);
    setLogSink(nullptr);
    // The disk cache and the folder override are shared settings, put back so later tests don't
    // use this folder.
    VectorArt::setDiskCache(false);
    AppFolders::clearOverride();
}
