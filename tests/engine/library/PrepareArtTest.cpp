#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/VectorArt.h"
#include "engine/library/Library.h"
#include "engine/store/AppFolders.h"
#include "engine/time/Clock.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;

namespace {
std::string artFile(const std::string& name) {
    std::ifstream f(std::string(NIMBLETON_SOURCE_DIR) + "/assets/art/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// How two pictures of the same size differ: the largest difference of any channel, and the share of
// pixels that differ by more than blending rounding.
struct Difference {
    int largest = 0;
    double shareOver8 = 0;
};
Difference differenceOf(const Raster& a, const Raster& b) {
    Difference d;
    long over = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            int worst = 0;
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
            d.largest = std::max(d.largest, worst);
            over += worst > 8;
        }
    d.shareOver8 = double(over) / (double(a.width()) * a.height());
    return d;
}

// A large picture drawn before it is made ahead is made in the same bands of rows, so the two are
// the same to the last bit.
void expectSamePicture(const Raster& a, const Raster& b) {
    Difference d = differenceOf(a, b);
    EXPECT_EQ(d.largest, 0);
    EXPECT_EQ(d.shareOver8, 0);
}
}  // namespace

// A large picture made ahead in bands of rows, a slice at a time, is the picture made whole.
TEST(PrepareArtTest, APictureMadeInBandsIsThePictureMadeWhole) {
    Platform platform(true);
    struct Case {
        const char* what;
        std::string svg;
        double scale;
    } cases[] = {
        {"a background centred on its origin", artFile("menu_cover_bg.svg"), 0.5},
        {"a background with its size on the root", artFile("game4_bg_show.svg"), 0.5},
        {"a background at a step between octaves", artFile("menu_room_bg.svg"), 0.42},
        {"a wide box with its size on the root", artFile("privacy_age_display9.svg"), 1.1},
        {"a wide box at its own size", artFile("privacy_age_display9.svg"), 1.0},
        {"a shape with a gradient",
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-300 -200 600 400'><defs><linearGradient id='g' "
         "x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='#FFD166'/><stop offset='1' "
         "stop-color='#FF8FAB'/></linearGradient></defs><ellipse rx='290' ry='190' fill='url(#g)' "
         "stroke='#3B2A20' stroke-width='6'/></svg>",
         0.7},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto whole = VectorArt::fromSvg(c.svg, "whole");
        auto banded = VectorArt::fromSvg(c.svg, "banded");
        ASSERT_TRUE(whole && banded);
        int step = VectorArt::stepIndexOf(c.scale);
        int slices = 1;
        // The smallest budget: one narrow band per slice.
        while (!banded->prepare(step, 0.0001)) {
            EXPECT_FALSE(banded->hasRaster(step));
            ++slices;
        }
        EXPECT_GT(slices, 1) << "made in bands";
        ASSERT_TRUE(banded->hasRaster(step));
        uint64_t made = VectorArt::rasterizations();
        RasterPtr a = banded->rasterAt(c.scale), b = whole->rasterAt(c.scale);
        EXPECT_EQ(VectorArt::rasterizations(), made + 1) << "the prepared picture is not made again";
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->width(), b->width());
        ASSERT_EQ(a->height(), b->height());
        expectSamePicture(*a, *b);
        EXPECT_EQ(a->opaque(), b->opaque());
    }
}

// A picture begun ahead and needed before it is done is finished from where it stands.
TEST(PrepareArtTest, APictureNeededHalfMadeIsFinished) {
    Platform platform(true);
    std::string svg = artFile("menu_cover_bg.svg");
    auto whole = VectorArt::fromSvg(svg, "whole");
    auto part = VectorArt::fromSvg(svg, "part");
    int step = VectorArt::stepIndexOf(0.5);
    EXPECT_FALSE(part->prepare(step, 0.0001));
    EXPECT_FALSE(part->prepare(step, 0.0001));
    RasterPtr a = part->rasterAt(0.5), b = whole->rasterAt(0.5);
    ASSERT_TRUE(a && b);
    expectSamePicture(*a, *b);
    // The top rows (made ahead) and the bottom rows (made at the draw) both show the art.
    EXPECT_EQ(a->pixel(320, 2), b->pixel(320, 2));
    EXPECT_EQ(a->pixel(320, 380), b->pixel(320, 380));
}

// Preparing a screen's symbol makes the art of the symbols it holds at the scale each is drawn at,
// over frames, so its first showing draws pictures already made.
TEST(PrepareArtTest, ASymbolsArtIsMadeAheadAtTheScaleItIsDrawnAt) {
    Platform platform(true);
    engine::Run run;
    Library lib;
    const std::string big =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 768'><rect width='1280' height='768' "
        "fill='#BFE8FF'/><circle cx='640' cy='384' r='300' fill='#FFD166' stroke='#3B2A20' "
        "stroke-width='6'/></svg>";
    const std::string dot =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-100 -100 200 200'><circle r='90' "
        "fill='#FF8FAB'/></svg>";
    std::string json = R"({"art": {"bg": ")" + big + R"(", "dot": ")" + dot + R"("},
      "symbols": {
        "Screen": {"children": [{"art": "bg"}, {"symbol": "Badge", "name": "badge", "scale": 0.5}]},
        "Badge": {"frames": 2, "layers": [{"name": "a", "keyframes": [
          {"frame": 1, "children": [{"art": "dot"}]},
          {"frame": 2, "children": [{"art": "dot", "scale": 2}]}]}]}
      }})";
    ASSERT_TRUE(lib.loadJson(json, "screen.json", ".").empty());
    lib.prepare("NoSuchScreen");
    EXPECT_FALSE(lib.preparing());
    lib.prepare("Screen");
    ASSERT_TRUE(lib.preparing());
    int frames = 0;
    lib.prepareBudgetMs = 0.0001;
    run.clock().runTicks();
    EXPECT_FALSE(lib.art("bg")->hasRaster(0)) << "not in the frame that asks";
    while (lib.preparing() && frames < 1000) {
        run.clock().countFrame();
        run.clock().runTicks();
        ++frames;
    }
    EXPECT_FALSE(lib.preparing());
    EXPECT_GT(frames, 3) << "spread over frames";
    EXPECT_TRUE(lib.art("bg")->hasRaster(VectorArt::stepIndexOf(1.0)));
    EXPECT_TRUE(lib.art("dot")->hasRaster(VectorArt::stepIndexOf(0.5)));
    EXPECT_TRUE(lib.art("dot")->hasRaster(VectorArt::stepIndexOf(1.0)));
    EXPECT_FALSE(lib.art("dot")->hasRaster(VectorArt::stepIndexOf(2.0)));
}

// A screen on view before its large picture is made (the first frame of a fresh start) draws the
// picture as nothing until its slices are done; small pictures, and a picture whose entry is in the
// disk cache, are drawn at once; a picture left waiting too long is made when drawn.
TEST(PrepareArtTest, AShownScreensLargePictureIsLeftOutUntilMade) {
    Platform platform(true);
    engine::Run run;
    enginetest::TempDir dir;
    AppFolders::overrideRoot(dir.path());
    VectorArt::setDiskCache(true);
    auto screenJson = [](const std::string& fill) {
        return R"({"art": {"bg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 768'><rect )"
               R"(width='1280' height='768' fill=')" +
               fill +
               R"('/></svg>", "dot": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 )"
               R"(100'><circle r='45' fill='#FF8FAB'/></svg>"},
               "symbols": {"Screen": {"children": [{"art": "bg"}, {"art": "dot"}]}}})";
    };
    {
        Library lib;
        ASSERT_TRUE(lib.loadJson(screenJson("#BFE8FF"), "screen.json", ".").empty());
        EXPECT_TRUE(lib.prepareShown("Screen"));
        EXPECT_TRUE(lib.hiding());
        EXPECT_FALSE(lib.art("bg")->rasterAt(1.0)) << "left out in the first frame";
        EXPECT_TRUE(lib.art("dot")->rasterAt(1.0)) << "a small picture is drawn at once";
        lib.prepareBudgetMs = 0.0001;
        int frames = 0;
        for (; lib.hiding() && frames < 1000; ++frames) {
            run.clock().countFrame();
            run.clock().runTicks();
        }
        EXPECT_GT(frames, 3) << "made over frames";
        RasterPtr bg = lib.art("bg")->rasterAt(1.0);
        ASSERT_TRUE(bg);
        EXPECT_EQ(bg->pixel(5, 5), 0xFFBFE8FFu);
        EXPECT_EQ(bg->pixel(1270, 760), 0xFFBFE8FFu);
    }
    {
        // The next start finds the picture on disk and draws it in its first frame.
        Library lib;
        ASSERT_TRUE(lib.loadJson(screenJson("#BFE8FF"), "screen.json", ".").empty());
        EXPECT_FALSE(lib.prepareShown("Screen"));
        uint64_t made = VectorArt::rasterizations();
        ASSERT_TRUE(lib.art("bg")->rasterAt(1.0));
        EXPECT_EQ(lib.art("bg")->rasterAt(1.0)->pixel(640, 384), 0xFFBFE8FFu);
        EXPECT_EQ(VectorArt::rasterizations(), made) << "read, not made";
    }
    {
        // Nothing makes it (no slices run): after the frames it may wait, the draw makes it.
        Library lib;
        ASSERT_TRUE(lib.loadJson(screenJson("#7BD389"), "screen.json", ".").empty());
        EXPECT_TRUE(lib.prepareShown("Screen", 2));
        run.clock().countFrame();
        EXPECT_FALSE(lib.art("bg")->rasterAt(1.0));
        run.clock().countFrame();
        ASSERT_TRUE(lib.art("bg")->rasterAt(1.0));
        EXPECT_EQ(lib.art("bg")->rasterAt(1.0)->pixel(640, 384), 0xFF7BD389u);
        EXPECT_FALSE(lib.hiding());
    }
    VectorArt::setDiskCache(false);
    AppFolders::clearOverride();
}
