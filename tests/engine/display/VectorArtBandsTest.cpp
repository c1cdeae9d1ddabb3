#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/core/Platform.h"
#include "engine/display/VectorArt.h"

using namespace engine;

namespace {
std::string assetSvg(const std::string& name) {
    std::ifstream f(std::string(NIMBLETON_SOURCE_DIR) + "/assets/art/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Where two pictures first differ ("" when they are the same to the last bit).
std::string whereTheyDiffer(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "row " + std::to_string(y) + ", column " + std::to_string(x);
    return "";
}

// Makes the picture of a step ahead, each slice with the budget given, until it is made.
int makeInSlices(VectorArt& art, int step, double budgetMs) {
    int slices = 1;
    while (!art.prepare(step, budgetMs)) ++slices;
    return slices;
}
}  // namespace

// A large picture comes out the same pixels however its making was spread over frames: made whole
// when first drawn, made ahead in slices of any budget, or begun ahead and finished when drawn. So
// two runs of the same screens draw the same pictures whatever the machine's speed.
TEST(VectorArtBandsTest, APictureIsTheSameHoweverItsMakingIsSpread) {
    Platform platform(true);
    struct Picture {
        const char* what;
        const char* file;
        double scale;
    } pictures[] = {
        {"a screen's background at the output's size", "menu_cover_bg.svg", 1.0},
        {"a background wider than the output, at a step between octaves", "menu_room_bg.svg", 1.42},
    };
    struct Way {
        const char* what;
        std::function<void(VectorArt&, int)> make;
    } ways[] = {
        {"in slices of the smallest budget", [](VectorArt& a, int step) { makeInSlices(a, step, 0.0001); }},
        {"in slices of 3 ms", [](VectorArt& a, int step) { makeInSlices(a, step, 3); }},
        {"in slices of 12 ms", [](VectorArt& a, int step) { makeInSlices(a, step, 12); }},
        {"in one slice of a second", [](VectorArt& a, int step) { EXPECT_TRUE(a.prepare(step, 1000)); }},
        {"two slices ahead, finished when drawn",
         [](VectorArt& a, int step) {
             EXPECT_FALSE(a.prepare(step, 0.0001));
             EXPECT_FALSE(a.prepare(step, 0.0001));
         }},
        {"one slice of 5 ms ahead, finished when drawn", [](VectorArt& a, int step) { a.prepare(step, 5); }},
    };
    for (auto& p : pictures) {
        SCOPED_TRACE(p.what);
        const std::string svg = assetSvg(p.file);
        auto wholeArt = VectorArt::fromSvg(svg, "whole");
        ASSERT_TRUE(wholeArt);
        const int step = VectorArt::stepIndexOf(p.scale);
        RasterPtr whole = wholeArt->rasterAt(p.scale);
        ASSERT_TRUE(whole);
        for (auto& w : ways) {
            SCOPED_TRACE(w.what);
            auto art = VectorArt::fromSvg(svg, "ahead");
            w.make(*art, step);
            RasterPtr made = art->rasterAt(p.scale);
            ASSERT_TRUE(made);
            EXPECT_EQ(whereTheyDiffer(*made, *whole), "");
        }
    }
}
