// Pictures on a GPU renderer: once a texture holds a picture's pixels, the picture keeps only its
// mask for hit tests and makes its pixels again when something needs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/backend/sdl/GpuScriptBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/display/Bitmap.h"
#include "engine/display/ImageApi.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/TextureCache.h"
#include "engine/display/VectorArt.h"

using namespace engine;

namespace {

// A 64 × 64 picture: a red disc of radius 24 in the middle, transparent around it.
const char* kDisc =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
    "<circle cx='32' cy='32' r='24' fill='#ff0000'/></svg>";
// A 64 × 64 picture wholly covered: blue, with a green square at 16..48.
const char* kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
    "<rect width='64' height='64' fill='#0000ff'/><rect x='16' y='16' width='32' height='32' "
    "fill='#00ff00'/></svg>";

// An offscreen window with an accelerated renderer (OpenGL through the offscreen video driver).
class GpuTest : public ::testing::Test {
public:
    // GTEST_SKIP returns from SetUp at once, and TearDown still runs after it. A skip halfway
    // therefore leaves the later members null or false, and TearDown relies on exactly that.
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // What the GL driver allocates for itself (and keeps past its unloading) is not this code's.
        __lsan_disable();
#endif
        // The driver is picked when the video subsystem starts, so the hint has to come first. The
        // override priority lets it win over an SDL_VIDEODRIVER set in the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        videoUp_ = true;
        // If video was already up, SDL_InitSubSystem only adds to its reference count and the
        // earlier driver stays, whatever the hint says.
        if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen")
            GTEST_SKIP() << "video already runs on " << SDL_GetCurrentVideoDriver();
        window_ = SDL_CreateWindow("gpu", 0, 0, 128, 128, SDL_WINDOW_HIDDEN);
        if (!window_) GTEST_SKIP() << "no offscreen window (needs EGL/OpenGL): " << SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info;
        // The order of the tests matters: info is filled only when there is a renderer and the
        // query succeeded, so its flags are read last.
        if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE))
            GTEST_SKIP() << "no accelerated renderer on the offscreen driver: " << SDL_GetError();
        cache_ = std::make_unique<TextureCache>(renderer_);
    }
    void TearDown() override {
        // Teardown runs against the order of SetUp. Textures belong to their renderer and die with
        // it, so the cache built on the renderer goes first.
        cache_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // Quits only what SetUp started; an unmatched quit would take away a reference that
        // someone else holds.
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    // Draws the object on black and reads the frame back (ARGB, 128 × 128).
    std::vector<uint32_t> frame(DisplayObject& o) {
        // The clear, the cache's new frame, the draw and finish() run in this order before the
        // read. Nothing is presented, because the back buffer's content is undefined after a
        // present.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        cache_->nextFrame();
        RenderContext ctx(renderer_, *cache_);
        o.render(ctx, Matrix{}, ColorTransform{});
        ctx.finish();
        std::vector<uint32_t> px(128 * 128);
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 128 * 4), 0);
        return px;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<TextureCache> cache_;
    bool videoUp_ = false;
};

// The same object drawn by the CPU on the same opaque black, as the yardstick for frame(). Rows
// are stepped by the surface's pitch, while the result is packed at 128 pixels a row.
std::vector<uint32_t> softwareFrame(DisplayObject& o) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF000000u);
    renderToSurface(s, o, Matrix{}, false);
    std::vector<uint32_t> px(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            px[y * 128 + x] = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    SDL_FreeSurface(s);
    return px;
}

// The largest difference over the four channels: 0xFF102030 against 0xFF122130 gives 2. The bytes
// become int before the subtraction, since unsigned values would wrap below zero.
int channelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

std::shared_ptr<Shape> shapeOf(const char* svg, double x = 0, double y = 0) {
    auto shape = std::make_shared<Shape>(VectorArt::fromSvg(svg, "test", false));
    shape->x = x, shape->y = y;
    return shape;
}

}  // namespace

TEST_F(GpuTest, DrawnArtKeepsOnlyItsAlphaAndHitsAsBefore) {
    // Pixels take 64 * 64 * 4 = 16384 bytes and a mask of one bit a pixel 512, so the disc frees
    // 15872 bytes and the square all 16384.
    struct Case {
        const char* svg;
        int64_t freed;  // bytes the picture holds less once drawn
    };
    // The disc keeps one bit a pixel for hit tests; the opaque square keeps none.
    for (const Case& c : {Case{kDisc, 64 * 64 * 4 - 64 * 64 / 8}, Case{kSquare, 64 * 64 * 4}}) {
        auto shape = shapeOf(c.svg, 10, 20);
        // Holding the raster here lets the test look at the same object after the draw. The byte
        // count is taken once it exists, so the difference is only what the draw let go of.
        RasterPtr r = shape->art->rasterAt(1.0);
        ASSERT_TRUE(r && r->holdsPixels());
        int64_t before = Raster::liveBytes();
        frame(*shape);
        EXPECT_FALSE(r->holdsPixels());
        EXPECT_EQ(before - Raster::liveBytes(), c.freed);
    }
    auto disc = shapeOf(kDisc, 10, 20);
    frame(*disc);
    uint64_t made = VectorArt::rasterizations();
    struct Hit {
        double x, y;
        bool hits;
    };
    // Points are in the parent's space, with the shape at (10, 20). (42, 31) is (32, 11) in the
    // picture, 21 above the centre and inside the radius of 24; (13, 23) is (3, 3), inside the
    // picture's box but off the disc.
    const Hit hits[] = {{42, 52, true}, {42, 31, true}, {42, 74, true}, {13, 23, false}, {70, 80, false}};
    for (const Hit& h : hits) EXPECT_EQ(disc->hitTestPoint(h.x, h.y, true), h.hits) << h.x << "," << h.y;
    EXPECT_TRUE(disc->art->hitAt(32, 32));
    EXPECT_FALSE(disc->art->hitAt(1, 1));
    // Answered from the mask: nothing was made again.
    EXPECT_EQ(VectorArt::rasterizations(), made);
    // Asking for the raster is not a need for its pixels: it comes back still without them.
    EXPECT_FALSE(disc->art->rasterAt(1.0)->holdsPixels());
}

TEST_F(GpuTest, FrameShowsWhatTheSoftwareRendererShows) {
    auto scene = std::make_shared<Sprite>();
    scene->addChild(shapeOf(kSquare, 0, 0));
    scene->addChild(shapeOf(kDisc, 40, 50));
    // The square goes in first, so the disc covers it where they overlap. This frame uploads both
    // pictures.
    std::vector<uint32_t> gpu = frame(*scene);
    // Drawn again from textures only, the pictures having let go of their pixels.
    std::vector<uint32_t> again = frame(*scene);
    std::vector<uint32_t> soft = softwareFrame(*scene);
    int worst = 0;
    for (size_t i = 0; i < gpu.size(); ++i)
        worst = std::max({worst, channelDiff(gpu[i], soft[i]), channelDiff(again[i], soft[i])});
    // The GPU may round blends and edges a little differently, so two steps a channel are allowed
    // over both frames. The four spot checks below are exact, as they lie on flat colour.
    EXPECT_LE(worst, 2);
    EXPECT_EQ(gpu[8 * 128 + 8], 0xFF0000FFu);      // the square's blue
    EXPECT_EQ(gpu[30 * 128 + 30], 0xFF00FF00u);    // its green middle
    // The index is y * 128 + x. The disc sits at (40, 50), which puts its centre (32, 32) at (72,
    // 82).
    EXPECT_EQ(gpu[82 * 128 + 72], 0xFFFF0000u);    // the disc's centre
    EXPECT_EQ(gpu[120 * 128 + 120], 0xFF000000u);  // nothing there
}

TEST_F(GpuTest, PixelsComeBackWhenNeeded) {
    using Need = std::function<void(GpuTest&, std::shared_ptr<Shape>&)>;
    // Each case starts from a disc that was drawn once and has let go of its pixels. The need then
    // runs, and held tells whether the pixels must be there right after it.
    struct Case {
        const char* what;
        Need need;
        bool held;  // the pixels are held afterwards
    };
    const Case cases[] = {
        {"read", [](GpuTest&, std::shared_ptr<Shape>& s) { (void)s->art->rasterAt(1.0)->pixel(0, 0); }, true},
        {"drawn into a picture", [](GpuTest&, std::shared_ptr<Shape>& s) { BitmapData(64, 64).draw(*s); },
         true},
        // Uploaded again (made again first), then let go again.
        {"renderer reset",
         [](GpuTest& t, std::shared_ptr<Shape>& s) {
             // The arrow calls the cache's own reset(). With a dot the unique_ptr would delete the
             // cache, and the frame() below would go through a null pointer.
             t.cache_->reset();
             std::vector<uint32_t> px = t.frame(*s);
             EXPECT_EQ(px[32 * 128 + 32], 0xFFFF0000u);
             EXPECT_EQ(px[4 * 128 + 4], 0xFF000000u);
         },
         false},
        {"art gone", [](GpuTest&, std::shared_ptr<Shape>& s) { s->art.reset(); }, true},
    };
    for (const Case& c : cases) {
        auto shape = shapeOf(kDisc);
        RasterPtr r = shape->art->rasterAt(1.0);
        frame(*shape);
        ASSERT_FALSE(r->holdsPixels()) << c.what;
        c.need(*this, shape);
        // This check must come before the pixel reads below, because reading a pixel itself brings
        // the pixels back, as the first case shows.
        EXPECT_EQ(r->holdsPixels(), c.held) << c.what;
        EXPECT_EQ(r->pixel(32, 32), 0xFFFF0000u) << c.what;
        EXPECT_EQ(r->pixel(32, 10), 0xFFFF0000u) << c.what;
        EXPECT_EQ(r->pixel(2, 2), 0x00000000u) << c.what;
    }
}

TEST_F(GpuTest, PaintedPicturesKeepTheirPixels) {
    // A picture painted into (no source to make it from) and art painted into after it showed.
    auto canvas = std::make_shared<Bitmap>(BitmapData::create(64, 64, false, 0xFF00FF00u));
    frame(*canvas);
    EXPECT_TRUE(canvas->bitmapData->raster()->holdsPixels());

    auto shape = shapeOf(kDisc);
    RasterPtr r = shape->art->rasterAt(1.0);
    frame(*shape);
    // The frame above let the pixels go, so painting has to bring them back first. The neighbour
    // at (33, 32) staying red shows that the rest of the disc survived the change.
    r->setPixel(32, 32, 0xFF0000FFu);
    std::vector<uint32_t> px = frame(*shape);
    EXPECT_EQ(px[32 * 128 + 32], 0xFF0000FFu);  // the change shows
    EXPECT_EQ(px[32 * 128 + 33], 0xFFFF0000u);
    // Made again from its SVG, the disc would lose the painted pixel, so further draws must leave
    // this raster its pixels.
    frame(*shape);
    EXPECT_TRUE(r->holdsPixels());
}

TEST_F(GpuTest, TheAppOnAGpuLetsGoOfArtAndItsFramesReadBack) {
    auto backend = std::make_unique<GpuScriptBackend>();
    ASSERT_TRUE(backend->ok());
    // Taken before the move: the app owns the backend from then on, and this reference is good as
    // long as the app lives.
    GpuScriptBackend& out = *backend;
    App app{std::move(backend), 30};
    app.backgroundColor = 0x0000FF;
    auto disc = shapeOf(kDisc, 100, 200);
    app.stage().addChild(disc);
    app.step();
    EXPECT_FALSE(disc->art->rasterAt(1.0)->holdsPixels());
    // The disc at (100, 200) has its centre at (132, 232). The point (20, 20) shows the
    // background, which is set without alpha and reads back opaque.
    EXPECT_EQ(out.pixel(132, 232), 0xFFFF0000u);
    EXPECT_EQ(out.pixel(20, 20), 0xFF0000FFu);
    const std::string file = ::testing::TempDir() + "gpu_frame.png";
    ASSERT_TRUE(out.savePng(file));
    SDL_Surface* read = image::load(SDL_RWFromFile(file.c_str(), "rb"), true);
    ASSERT_TRUE(read);
    // The loaded file may come in another pixel layout. Converting it to ARGB lets at() read whole
    // 32-bit values.
    SDL_Surface* png = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(read);
    ASSERT_TRUE(png);
    auto at = [png](int x, int y) {
        return static_cast<const uint32_t*>(png->pixels)[y * (png->pitch / 4) + x];
    };
    EXPECT_EQ(at(132, 232), 0xFFFF0000u);
    EXPECT_EQ(at(20, 20), 0xFF0000FFu);
    SDL_FreeSurface(png);
    std::remove(file.c_str());
}

TEST(RasterTest, PixelsThatCannotBeMadeAgainComeBackAsTheOutline) {
    // Three alphas are set: 255 and 128 count as hits, 8 does not. The other pixels stay clear.
    // The remake then returns 3 x 3 for a 4 x 2 picture, so its result cannot be used.
    auto r = Raster::create(4, 2);
    r->setPixel(1, 0, 0xFFFF0000u);
    r->setPixel(2, 1, 0x80123456u);
    r->setPixel(3, 1, 0x08FFFFFFu);                     // too faint to hit
    r->setRemake([] { return Raster::create(3, 3); });  // the source changed its size
    ASSERT_TRUE(r->dropPixels());
    struct Hit {
        int x, y;
        bool hits;
    };
    // (9, 9) lies outside the picture and is a miss. These questions are answered without pixels,
    // as the check after the loop confirms.
    for (const Hit& h :
         {Hit{1, 0, true}, Hit{2, 1, true}, Hit{3, 1, false}, Hit{0, 0, false}, Hit{9, 9, false}})
        EXPECT_EQ(r->hits(h.x, h.y), h.hits) << h.x << "," << h.y;
    EXPECT_FALSE(r->holdsPixels());
    // The capture has to be in place before the first pixel read, since that read tries the remake
    // and logs its failure.
    LogCapture log;
    // The colours are lost. What the mask holds comes back as opaque black, the red pixel and the
    // half-transparent one alike, and the faint pixel comes back clear.
    EXPECT_EQ(r->pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(r->pixel(2, 1), 0xFF000000u);
    EXPECT_EQ(r->pixel(3, 1), 0u);
    EXPECT_TRUE(log.contains("[display] a picture of 4 x 2 could not be made again")) << log.text();
    EXPECT_TRUE(r->holdsPixels());
}
