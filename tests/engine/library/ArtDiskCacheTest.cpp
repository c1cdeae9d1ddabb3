#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/VectorArt.h"
#include "engine/store/AppFolders.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;

namespace {
namespace fs = std::filesystem;

void overwriteAt(const fs::path& file, std::streamoff at, char byte) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.put(byte);
}

// A run with the disk cache of pictures on, in a folder of its own.
struct CacheOn {
    Platform platform{true};
    engine::Run run;
    enginetest::TempDir dir;
    CacheOn() {
        AppFolders::overrideRoot(dir.path());
        VectorArt::setDiskCache(true);
    }
    ~CacheOn() {
        VectorArt::setDiskCache(false);
        AppFolders::clearOverride();
    }
};
}  // namespace

// However an entry of the disk cache is damaged, the picture read from it is refused with one log
// line and made again from its art, and the entry is written again whole.
TEST(ArtDiskCacheTest, ADamagedEntryIsRefusedAndMadeAgain) {
    CacheOn cache;
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 300 200'><rect width='300' height='200' "
        "fill='#FFD166'/><circle cx='150' cy='100' r='80' fill='#3B2A20'/></svg>";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"a pixel changed near the end",
         [](const fs::path& f) { overwriteAt(f, std::streamoff(fs::file_size(f) - 3), '\x11'); }},
        {"the last row cut off", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 300 * 4); }},
        {"a byte added",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::app) << 'x'; }},
        {"the header's scale step changed", [](const fs::path& f) { overwriteAt(f, 12, '\x05'); }},
        {"an empty file", [](const fs::path& f) { fs::resize_file(f, 0); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = VectorArt::fromSvg(svg, "test");
        ASSERT_TRUE(first && first->rasterAt(1.0));
        fs::path file = first->cacheFile(0);
        ASSERT_TRUE(fs::exists(file));
        const auto whole = fs::file_size(file);
        c.damage(file);

        int logged = 0;
        setLogSink([&](const std::string& line, bool) {
            logged +=
                line.find("[display] a rasterized picture on disk does not check out") != std::string::npos;
        });
        uint64_t made = VectorArt::rasterizations();
        auto again = VectorArt::fromSvg(svg, "test");
        RasterPtr r = again->rasterAt(1.0);
        setLogSink(nullptr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixel(10, 10), 0xFFFFD166u);
        EXPECT_EQ(r->pixel(150, 100), 0xFF3B2A20u);
        EXPECT_EQ(VectorArt::rasterizations(), made + 1);
        EXPECT_EQ(logged, 1);
        ASSERT_TRUE(fs::exists(again->cacheFile(0)));
        EXPECT_EQ(fs::file_size(again->cacheFile(0)), whole);
    }
}

// Art made ahead for a screen that may come next leaves a large picture that is on disk where it is,
// so the screens prepared ahead hold no pixels; the picture is read from disk when first drawn.
TEST(ArtDiskCacheTest, ALargePictureOnDiskIsNotReadAheadButWhenDrawn) {
    CacheOn cache;
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 400 300'><rect width='400' height='300' "
        "fill='#8FD3F4'/><circle cx='200' cy='150' r='90' fill='#FF8FAB'/></svg>";
    auto first = VectorArt::fromSvg(svg, "test");
    ASSERT_TRUE(first && first->rasterAt(1.0));
    ASSERT_TRUE(fs::exists(first->cacheFile(0)));

    auto again = VectorArt::fromSvg(svg, "test");
    const uint64_t made = VectorArt::rasterizations();
    EXPECT_TRUE(again->prepare(0, 8));
    EXPECT_FALSE(again->hasRaster(0));
    RasterPtr r = again->rasterAt(1.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixel(10, 10), 0xFF8FD3F4u);
    EXPECT_EQ(r->pixel(200, 150), 0xFFFF8FABu);
    EXPECT_EQ(VectorArt::rasterizations(), made) << "read from disk, not made again";

    // Not on disk: made ahead as before.
    fs::remove(again->cacheFile(0));
    auto fresh = VectorArt::fromSvg(svg, "test");
    while (!fresh->prepare(0, 8)) {
    }
    EXPECT_TRUE(fresh->hasRaster(0));
}

// A picture whose own width and height make it smaller than its view box (the loader sizes it by
// them) is read back from disk on the next start, not refused and made again at every start.
TEST(ArtDiskCacheTest, APictureSmallerThanItsViewBoxIsReadBack) {
    CacheOn cache;
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200' viewBox='0 0 300 210'>"
        "<rect width='300' height='210' fill='#FFD166'/></svg>";
    auto first = VectorArt::fromSvg(svg, "test");
    RasterPtr made = first ? first->rasterAt(1.0) : nullptr;
    ASSERT_TRUE(made);
    ASSERT_TRUE(fs::exists(first->cacheFile(0)));
    int logged = 0;
    setLogSink([&](const std::string& line, bool) {
        logged += line.find("does not check out") != std::string::npos;
    });
    const uint64_t before = VectorArt::rasterizations();
    RasterPtr r = VectorArt::fromSvg(svg, "test")->rasterAt(1.0);
    setLogSink(nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), made->width());
    EXPECT_EQ(r->height(), made->height());
    EXPECT_EQ(r->pixel(150, 100), 0xFFFFD166u);
    EXPECT_EQ(VectorArt::rasterizations(), before);
    EXPECT_EQ(logged, 0);
}

// Entries written by an earlier version (format 12: large pictures made whole, where this one makes
// them in bands) are made again and written anew, with one log line for the run however many there
// are, and none of the line about damaged entries.
TEST(ArtDiskCacheTest, EntriesOfAnEarlierFormatAreMadeAgainOnce) {
    CacheOn cache;
    const std::string svgs[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 640 400'><rect width='640' height='400' "
        "fill='#8FD3F4'/><circle cx='320' cy='200' r='150' fill='#FF8FAB'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 640 400'><rect width='640' height='400' "
        "fill='#7BD389'/><circle cx='320' cy='200' r='150' fill='#FFD166'/></svg>",
    };
    for (auto& svg : svgs) {
        auto first = VectorArt::fromSvg(svg, "test");
        ASSERT_TRUE(first && first->rasterAt(1.0));
        ASSERT_TRUE(fs::exists(first->cacheFile(0)));
        overwriteAt(first->cacheFile(0), 0, '\x0C');  // the format byte of the entry's first word
    }
    int earlier = 0, damaged = 0;
    setLogSink([&](const std::string& line, bool) {
        earlier += line == "[display] rasterized pictures on disk from an earlier version are made again";
        damaged += line.find("does not check out") != std::string::npos;
    });
    const uint64_t before = VectorArt::rasterizations();
    for (auto& svg : svgs) {
        auto again = VectorArt::fromSvg(svg, "test");
        RasterPtr r = again->rasterAt(1.0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixel(320, 200), svg.find("#FFD166") != std::string::npos ? 0xFFFFD166u : 0xFFFF8FABu);
        std::ifstream entry(again->cacheFile(0), std::ios::binary);
        EXPECT_EQ(entry.get(), 0x0D) << "written in the current format";
    }
    setLogSink(nullptr);
    EXPECT_EQ(VectorArt::rasterizations(), before + 2);
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(damaged, 0);
}
