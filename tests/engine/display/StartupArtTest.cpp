#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"
#include "engine/display/VectorArt.h"
#include "engine/store/AppFolders.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;

namespace {
namespace fs = std::filesystem;

const std::string kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 300 200'><rect width='300' height='200' "
    "fill='#8FD3F4'/><circle cx='150' cy='100' r='70' fill='#FF8FAB'/></svg>";

// One start: a run with the disk cache on in the folder of earlier starts; the run ends (and writes
// what it keeps) when the body returns.
void start(const fs::path& root, const std::function<void()>& body) {
    Run run;
    AppFolders::overrideRoot(root);
    VectorArt::setDiskCache(true);
    body();
    VectorArt::setDiskCache(false);
}

std::string readAll(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<uint32_t> pixelsOf(const Raster& r) {
    std::vector<uint32_t> px;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) px.push_back(r.pixel(x, y));
    return px;
}

void expectPicture(const RasterPtr& r) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixel(5, 5), 0xFF8FD3F4u);
    EXPECT_EQ(r->pixel(150, 100), 0xFFFF8FABu);
}
}  // namespace

// A start lists the disk-cache entries its first frame drew; the next start reads them ahead and its
// first frame shows the same picture without making it again.
TEST(StartupArtTest, TheFirstFramesPicturesAreListedAndReadAheadNextStart) {
    Platform platform(true);
    enginetest::TempDir dir;
    fs::path entry;
    start(dir.path(), [&] {
        auto art = VectorArt::fromSvg(kSvg, "test");
        expectPicture(art->rasterAt(1.0));
        entry = art->cacheFile(0);
    });
    ASSERT_TRUE(fs::exists(entry));
    const fs::path list = entry.parent_path() / "startup.list";
    EXPECT_EQ(readAll(list), entry.filename().string() + "\n");

    start(dir.path(), [&] {
        const uint64_t made = VectorArt::rasterizations();
        RasterPtr r = VectorArt::fromSvg(kSvg, "test")->rasterAt(1.0);
        expectPicture(r);
        EXPECT_EQ(VectorArt::rasterizations(), made) << "read, not made again";
        EXPECT_TRUE(r->opaque()) << "every pixel of the sky is opaque";
    });
    EXPECT_EQ(readAll(list), entry.filename().string() + "\n");
}

// A picture read back knows whether it is opaque, read ahead or in the frame: a picture with
// transparent corners is blended, a full one copied.
TEST(StartupArtTest, PicturesReadBackKnowWhetherTheyAreOpaque) {
    Platform platform(true);
    enginetest::TempDir dir;
    const std::string round =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 300 200'><circle cx='150' cy='100' r='90' "
        "fill='#FF8FAB'/></svg>";
    start(dir.path(), [&] {
        EXPECT_TRUE(VectorArt::fromSvg(kSvg, "sky")->rasterAt(1.0)->opaque());
        EXPECT_FALSE(VectorArt::fromSvg(round, "round")->rasterAt(1.0)->opaque());
    });
    // Read ahead (both were in the first frame), then read again in the frame once the first
    // pictures are gone.
    start(dir.path(), [&] {
        const uint64_t made = VectorArt::rasterizations();
        for (int time = 0; time < 2; ++time) {
            auto sky = VectorArt::fromSvg(kSvg, "sky"), ball = VectorArt::fromSvg(round, "round");
            RasterPtr a = sky->rasterAt(1.0), b = ball->rasterAt(1.0);
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(a->opaque()) << "time " << time;
            EXPECT_FALSE(b->opaque()) << "time " << time;
            EXPECT_EQ(b->pixel(150, 100), 0xFFFF8FABu);
            EXPECT_EQ(b->pixel(2, 2), 0u);
        }
        EXPECT_EQ(VectorArt::rasterizations(), made) << "all read back";
    });
}

// The list is only a hint: lines that are not an entry's name (a path out of the folder, a huge line,
// a size too large to allocate, a missing entry) are passed over, and a listed entry that no longer
// checks out is refused with one log line and made again, as when it is read in the frame.
TEST(StartupArtTest, AHostileListOrADamagedListedEntryChangesNothingElse) {
    Platform platform(true);
    enginetest::TempDir dir;
    fs::path entry;
    start(dir.path(), [&] {
        auto art = VectorArt::fromSvg(kSvg, "test");
        ASSERT_TRUE(art->rasterAt(1.0));
        entry = art->cacheFile(0);
    });
    ASSERT_TRUE(fs::exists(entry));
    const fs::path folder = entry.parent_path();
    const fs::path outside = dir.path() / "outside.raw";
    std::ofstream(outside) << "keep";
    {
        std::ofstream f(folder / "startup.list", std::ios::trunc);
        f << "../../outside.raw\n" << std::string(5000, 'a') << "\n";
        f << "00000000000000ff_s0_70000x70000.raw\n0123456789abcdef_s0_300x200.raw\n";
        f << entry.filename().string() << "\n";
    }
    // The listed entry damaged: one pixel changed near its end.
    {
        std::fstream f(entry, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(fs::file_size(entry) - 3));
        f.put('\x11');
    }
    start(dir.path(), [&] {
        int logged = 0;
        setLogSink([&](const std::string& line, bool) {
            logged +=
                line.find("[display] a rasterized picture on disk does not check out") != std::string::npos;
        });
        const uint64_t made = VectorArt::rasterizations();
        expectPicture(VectorArt::fromSvg(kSvg, "test")->rasterAt(1.0));
        setLogSink(nullptr);
        EXPECT_EQ(VectorArt::rasterizations(), made + 1);
        EXPECT_EQ(logged, 1);
    });
    EXPECT_EQ(readAll(outside), "keep");
    EXPECT_EQ(readAll(folder / "startup.list"), entry.filename().string() + "\n");
}

// Without the image library pictures fail as broken files do: nothing is made, read or written, one
// log line says why, and nothing crashes.
TEST(StartupArtTest, WithoutTheImageLibraryPicturesFailWithOneLogLine) {
    if (ImageApi::kLinkedIn) GTEST_SKIP() << "the image library is linked in";
    Platform platform(true);
    enginetest::TempDir dir;
    engine::Run run;
    ImageApi::useLibraryNames({"libnimbleton-no-such-image.so.0"});
    int logged = 0;
    setLogSink([&](const std::string& line, bool) {
        logged += line.find("[display] the image library could not be opened") != std::string::npos;
    });
    auto art = VectorArt::fromSvg(kSvg, "test", false);
    ASSERT_TRUE(art);
    EXPECT_FALSE(art->rasterAt(1.0));
    EXPECT_FALSE(VectorArt::fromSvg(kSvg, "test"));
    EXPECT_EQ(image::load(SDL_RWFromConstMem(kSvg.data(), int(kSvg.size())), true), nullptr);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    const fs::path png = dir.path() / "out.png";
    EXPECT_EQ(image::savePng(s, png.c_str()), -1);
    SDL_FreeSurface(s);
    setLogSink(nullptr);
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(logged, 1);
}

// With the data folder refused (others can write into it) nothing is kept on disk, not even in a
// folder relative to where the app was started; pictures are made as usual.
TEST(StartupArtTest, ARefusedDataFolderKeepsNoPicturesAnywhere) {
    Platform platform(true);
    enginetest::TempDir dir;
    fs::create_directories(dir.path() / "storage");
    fs::permissions(dir.path() / "storage", fs::perms::all);
    const fs::path here = fs::current_path() / "rastercache";
    ASSERT_FALSE(fs::exists(here));
    start(dir.path(), [&] {
        auto art = VectorArt::fromSvg(kSvg, "test");
        expectPicture(art->rasterAt(1.0));
        EXPECT_TRUE(art->cacheFile(0).empty());
    });
    EXPECT_FALSE(fs::exists(here));
    EXPECT_FALSE(fs::exists(dir.path() / "storage" / "rastercache"));
}

// A fresh start makes its first screen's small pictures on the start's threads while it gets ready:
// the frame takes them from there (or makes one itself that no thread began), pixel for pixel as it
// makes them, each counted once.
TEST(StartupArtTest, TheFirstScreensPicturesMadeAheadAreTheSamePixels) {
    Platform platform(true);
    enginetest::TempDir dir;
    const std::vector<std::string> svgs = {
        kSvg,
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 120 90'><circle cx='60' cy='45' r='40' "
        "fill='#FF8FAB' stroke='#3B2A20' stroke-width='5'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><path d='M4 60 L32 4 L60 60 Z' "
        "fill='#FFD166' fill-opacity='0.6'/></svg>",
    };
    std::vector<std::vector<uint32_t>> want;
    {
        engine::Run plain;  // no disk cache: made in the frame
        for (auto& svg : svgs) {
            RasterPtr r = VectorArt::fromSvg(svg, "plain")->rasterAt(0.8);
            ASSERT_TRUE(r);
            want.push_back(pixelsOf(*r));
        }
    }
    const int step = VectorArt::stepIndexOf(0.8);
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "made on the threads" : "taken at once");
        enginetest::TempDir fresh;
        start(fresh.path(), [&] {
            std::vector<std::shared_ptr<VectorArt>> arts;
            for (auto& svg : svgs) {
                arts.push_back(VectorArt::fromSvg(svg, "ahead"));
                arts.back()->makeAhead(step);
                arts.back()->makeAhead(step);  // once is enough
            }
            if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const uint64_t made = VectorArt::rasterizations();
            for (size_t i = 0; i < arts.size(); ++i) {
                RasterPtr r = arts[i]->rasterAt(0.8);
                ASSERT_TRUE(r);
                EXPECT_TRUE(pixelsOf(*r) == want[i]) << "picture " << i;
            }
            EXPECT_EQ(VectorArt::rasterizations(), made + 3);
        });
    }
}
