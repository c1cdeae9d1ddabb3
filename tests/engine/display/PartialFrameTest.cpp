// The software drawing path's own arithmetic and bounds: stretched windows as SDL stretches whole
// pictures, blending several pixels at once as one at a time, frames that redraw only what changed
// (pixel for pixel what a whole redraw gives), and a picture at a huge scale that allocates no more
// than a screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/display/Bitmap.h"
#include "engine/display/RenderContext.h"
#include "engine/display/SoftwareBlit.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

using namespace engine;

namespace {

constexpr int W = 1280, H = 768;

uint32_t& px(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Random pixels: some transparent, some opaque, most in between; all opaque when `opaque`.
RasterPtr noise(int w, int h, unsigned seed, bool opaque = false) {
    auto r = Raster::create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = rng();
            uint32_t a = v >> 24;
            if (a < 40) a = 0;
            if (a > 215 || opaque) a = 255;
            px(r->surface(), x, y) = (a << 24) | (v & 0xFFFFFF);
        }
    r->touch();
    return r;
}

struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ~Surface() { SDL_FreeSurface(s); }
    size_t differing(const Surface& o) const {
        size_t n = 0;
        for (int y = 0; y < H; ++y) n += std::memcmp(&px(s, 0, y), &px(o.s, 0, y), W * 4) != 0;
        return n;
    }
};

}  // namespace

TEST(StretchTest, AnyWindowOfAStretchIsSdlsWholeStretchPixelForPixel) {
    struct Case {
        int srcW, srcH, outW, outH;
    };
    const Case cases[] = {{40, 30, 97, 71}, {40, 30, 13, 9},   {2, 2, 50, 50},
                          {1, 5, 20, 20},   {64, 64, 64, 200}, {300, 7, 1280, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " to " + std::to_string(c.outW) +
                     "x" + std::to_string(c.outH));
        auto src = noise(c.srcW + 4, c.srcH + 4, unsigned(c.outW));
        SDL_Rect part{2, 3, c.srcW, c.srcH};
        auto whole = Raster::create(c.outW, c.outH);
        SDL_Rect all{0, 0, c.outW, c.outH};
        ASSERT_EQ(SDL_SoftStretchLinear(src->surface(), &part, whole->surface(), &all), 0);
        const SDL_Rect windows[] = {all,
                                    {c.outW / 3, c.outH / 4, c.outW / 2 + 1, c.outH / 2 + 1},
                                    {c.outW - 1, c.outH - 1, 1, 1},
                                    {0, c.outH / 2, c.outW, 1}};
        for (const SDL_Rect& win : windows) {
            auto out = Raster::create(win.w, win.h);
            stretchLinear(src->surface(), part, c.outW, c.outH, win, out->surface());
            int wrong = 0;
            for (int y = 0; y < win.h; ++y)
                for (int x = 0; x < win.w; ++x)
                    wrong += px(out->surface(), x, y) != px(whole->surface(), win.x + x, win.y + y);
            EXPECT_EQ(wrong, 0) << "window " << win.x << "," << win.y << " " << win.w << "x" << win.h;
        }
    }
}

TEST(BlendTest, RowsBlendAsEachPixelRoundedOnItsOwn) {
    // Exact source over destination with colour and alpha multiplied, one pixel at a time.
    auto round255 = [](double v) { return uint32_t(std::lround(v / 255.0)); };
    auto reference = [&](uint32_t d, uint32_t p, SDL_Color m) {
        uint32_t a = round255(double(p >> 24) * m.a);
        if (a == 0) return d;
        uint32_t out = 0;
        const uint8_t mods[3] = {m.b, m.g, m.r};
        for (int k = 0; k < 3; ++k) {
            uint32_t c = round255(double((p >> (8 * k)) & 255) * mods[k]);
            out |= round255(double(c) * a + double((d >> (8 * k)) & 255) * (255 - a)) << (8 * k);
        }
        return out | round255(255.0 * a + double(d >> 24) * (255 - a)) << 24;
    };
    const SDL_Color mods[] = {
        {255, 255, 255, 255}, {255, 255, 255, 128}, {200, 100, 50, 255}, {30, 255, 90, 77}};
    auto src = noise(257, 3, 7);
    for (const SDL_Color& m : mods) {
        SCOPED_TRACE(std::to_string(m.r) + " " + std::to_string(m.g) + " " + std::to_string(m.b) + " " +
                     std::to_string(m.a));
        Surface dst;
        std::mt19937 rng(11);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 300; ++x) px(dst.s, x, y) = rng() | 0x40000000u;
        std::vector<uint32_t> before(300 * 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 300; ++x) before[size_t(y * 300 + x)] = px(dst.s, x, y);
        // Drawn at an odd offset, so blocks of pixels meet the row's ends at every phase.
        blitCopy(dst.s, *src, SDL_Rect{0, 0, 257, 3}, 5, 0, m);
        int wrong = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 257; ++x)
                wrong +=
                    px(dst.s, x + 5, y) != reference(before[size_t(y * 300 + x + 5)], src->pixel(x, y), m);
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

// A screen drawn as the app draws it, with the memory of its last frame.
struct Frames {
    Platform platform{true};
    Surface screen;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen.s);
    TextureCache cache{renderer};
    StagePtr stage = Stage::create();
    ~Frames() { SDL_DestroyRenderer(renderer); }

    uint64_t frame() {
        RenderContext ctx(renderer, cache);
        ctx.softwareTarget = screen.s;
        ctx.memory = &cache.screenMemory();
        ctx.clearFirst(0xFF204060u);
        cache.nextFrame();
        stage->render(ctx, Matrix{}, ColorTransform{});
        ctx.finish();
        return cache.screenMemory().pixelsDrawn();
    }
    // The whole tree drawn again from nothing.
    size_t rowsDifferingFromAWholeRedraw() {
        Surface whole;
        SDL_FillRect(whole.s, nullptr, 0xFF204060u);
        renderToSurface(whole.s, *stage, Matrix{}, false);
        return screen.differing(whole);
    }
};

std::shared_ptr<Bitmap> bitmapOf(RasterPtr r) {
    return std::make_shared<Bitmap>(std::make_shared<BitmapData>(r));
}

}  // namespace

TEST(FrameMemoryTest, AFrameRedrawsOnlyWhatChangedAndLooksAsAWholeRedraw) {
    Frames f;
    auto bg = bitmapOf(noise(W, H, 1, true));
    auto a = bitmapOf(noise(120, 90, 2));
    auto b = bitmapOf(noise(200, 60, 3));
    auto rect = std::make_shared<Sprite>();
    rect->graphics.beginFill(0xFF8800, 0.5);
    rect->graphics.drawRect(0, 0, 150, 100);
    a->x = 100, a->y = 100, b->x = 400, b->y = 300, rect->x = 700, rect->y = 200;
    for (auto o : {std::static_pointer_cast<DisplayObject>(bg), std::static_pointer_cast<DisplayObject>(a),
                   std::static_pointer_cast<DisplayObject>(b), std::static_pointer_cast<DisplayObject>(rect)})
        f.stage->addChild(o);
    EXPECT_EQ(f.frame(), uint64_t(W) * H) << "the first frame is drawn whole";
    EXPECT_EQ(f.frame(), 0u) << "an unchanged frame draws nothing";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"moved", [&] { a->x += 37; }},
        {"faded", [&] { b->alpha = 0.4; }},
        {"tinted", [&] { b->colorTransform.greenMultiplier = 0.3; }},
        {"stretched", [&] { a->scaleX = 2.3, a->scaleY = 1.7; }},
        {"turned", [&] { a->rotation = 20; }},
        {"a filled rectangle turned", [&] { rect->rotation = 10; }},
        {"pixels changed", [&] { b->bitmapData->setPixel32(10, 10, 0xFF00FF00u); }},
        {"order swapped", [&] { f.stage->swapChildren(a, b); }},
        {"taken away", [&] { b->removeFromParent(); }},
        {"put back on top", [&] { f.stage->addChild(b); }},
        {"partly off the screen", [&] { a->x = -50, a->y = 700; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        uint64_t drawn = f.frame();
        EXPECT_GT(drawn, 0u);
        EXPECT_LT(drawn, uint64_t(W) * H / 4);
        EXPECT_EQ(f.rowsDifferingFromAWholeRedraw(), 0u);
    }
    bg->alpha = 0.5;  // the whole background changes: the clear shows through everywhere
    EXPECT_EQ(f.frame(), uint64_t(W) * H);
    EXPECT_EQ(f.rowsDifferingFromAWholeRedraw(), 0u);
}

TEST(DrawBoundTest, APictureAtAHugeScaleAllocatesAtMostAScreen) {
    Frames f;
    f.stage->addChild(bitmapOf(noise(W, H, 4)));
    // Red on the left half, blue on the right.
    auto pic = bitmapOf(noise(300, 200, 5, true));
    pic->bitmapData->fillRect({0, 0, 150, 200}, 0xFFFF0000u);
    pic->bitmapData->fillRect({150, 0, 150, 200}, 0xFF0000FFu);
    f.stage->addChild(pic);
    struct Case {
        double scale, x, y;
    };
    const Case cases[] = {
        {40, -5000, -3000}, {40, 0, 0}, {40, 1000, 600}, {500, -70000, -40000}, {-40, 9000, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        pic->scaleX = pic->scaleY = c.scale;
        pic->x = c.x, pic->y = c.y;
        Raster::resetLargestBuffer();
        f.frame();
        EXPECT_LE(Raster::largestBuffer(), size_t(W) * H * 4);
        EXPECT_EQ(f.rowsDifferingFromAWholeRedraw(), 0u);
    }
    // What shows at the screen's centre is the picture's left half, stretched.
    pic->scaleX = pic->scaleY = 40, pic->x = -5000, pic->y = -3000;
    f.frame();
    EXPECT_EQ(px(f.screen.s, 640, 384), 0xFFFF0000u);
    EXPECT_EQ(px(f.screen.s, 1100, 384), 0xFF0000FFu);
}
