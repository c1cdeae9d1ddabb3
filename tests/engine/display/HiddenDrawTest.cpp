// Draws hidden under opaque pictures drawn later are left out, and a translucent fill over an opaque
// picture is drawn with it in one pass: a frame still shows exactly what drawing every command in full
// shows, and the helpers behind it (a picture's opaque middle, the pixels a stretch takes only from
// it, fills over a screen or over a copied picture) give what their plain per-pixel forms give.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "engine/core/Platform.h"
#include "engine/display/Bitmap.h"
#include "engine/display/RenderContext.h"
#include "engine/display/SoftwareBlit.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

using namespace engine;

namespace {

constexpr int W = 1280, H = 768;

uint32_t& at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ~Surface() { SDL_FreeSurface(s); }
};

// A picture of the given size whose pixel (x, y) is argb(x, y).
RasterPtr paint(int w, int h, const std::function<uint32_t(int, int)>& argb) {
    auto r = Raster::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(r->surface(), x, y) = argb(x, y);
    r->touch();
    r->noteOpacity();
    return r;
}

// Random colours at alpha 255, or at random alphas (some 0) when not opaque.
RasterPtr noise(int w, int h, unsigned seed, bool opaque) {
    std::mt19937 rng(seed);
    return paint(w, h, [&](int, int) {
        const uint32_t v = rng();
        uint32_t a = v >> 24;
        if (opaque || a > 215) a = 255;
        if (a < 40) a = 0;
        return (a << 24) | (v & 0xFFFFFF);
    });
}

// A light panel with round corners (radius 60) and a soft edge, with a transparent hole at its middle
// or without.
RasterPtr panel(int w, int h, bool hole) {
    return paint(w, h, [&](int x, int y) -> uint32_t {
        const double cx = std::clamp(x + 0.5, 60.0, w - 60.0), cy = std::clamp(y + 0.5, 60.0, h - 60.0);
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (hole && std::abs(x - w / 2) < 10 && std::abs(y - h / 2) < 10) return 0;
        if (d > 60) return 0;
        if (d > 57) return 0x80F0E0D0u;
        return 0xFFF0E0D0u;
    });
}

std::shared_ptr<Bitmap> bitmapOf(RasterPtr r, double x, double y, double scale = 1) {
    auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(r));
    b->x = x, b->y = y, b->scaleX = b->scaleY = scale;
    return b;
}

// A screen drawn as the app draws it, with the memory of its last frame.
struct Frames {
    Platform platform{true};
    Surface screen;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen.s);
    TextureCache cache{renderer};
    StagePtr stage = Stage::create();
    ~Frames() { SDL_DestroyRenderer(renderer); }

    // A frame drawn whole, as the first frame of a screen is.
    void wholeFrame() {
        cache.screenMemory().forget();
        RenderContext ctx(renderer, cache);
        ctx.softwareTarget = screen.s;
        ctx.memory = &cache.screenMemory();
        ctx.clearFirst(0xFF204060u);
        cache.nextFrame();
        stage->render(ctx, Matrix{}, ColorTransform{});
        ctx.finish();
    }
    // Rows that differ from the tree drawn again command by command, each in full.
    int rowsDifferingFromAFullRedraw() {
        Surface full;
        SDL_FillRect(full.s, nullptr, 0xFF204060u);
        renderToSurface(full.s, *stage, Matrix{}, false);
        int n = 0;
        for (int y = 0; y < H; ++y) n += std::memcmp(&at(screen.s, 0, y), &at(full.s, 0, y), W * 4) != 0;
        return n;
    }
};

// A colour of alpha c.a over d, rounded as the exact quotient rounds.
uint32_t fillReference(uint32_t d, SDL_Color c) {
    auto mix = [&](uint32_t s, uint32_t under) {
        return uint32_t(std::lround((s * c.a + under * (255 - c.a)) / 255.0));
    };
    return mix(255, d >> 24) << 24 | mix(c.r, (d >> 16) & 255) << 16 | mix(c.g, (d >> 8) & 255) << 8 |
           mix(c.b, d & 255);
}

}  // namespace

TEST(HiddenDrawTest, DrawsUnderOpaquePicturesShowWhereverThosePicturesDoNotCoverThem) {
    struct Case {
        const char* what;
        double redX, redY;  // a red picture of 200 x 100
        bool dimmed;        // black at 60 % between the red picture and the panel
        double panelScale;  // the panel (600 x 400 at 300, 150)
        int lookX, lookY;   // a pixel of the red picture that shows
        uint32_t expected;
    };
    const Case cases[] = {
        {"partly under the panel", 150, 200, false, 1, 200, 250, 0xFFFF0000u},
        {"under the panel's round corner", 260, 110, false, 1, 302, 152, 0xFFFF0000u},
        {"under the panel's hole", 500, 300, false, 1, 600, 350, 0xFFFF0000u},
        {"under the panel's soft edge", 800, 300, false, 1, 899, 350, 0xFFF77068u},
        {"partly under a stretched panel", 150, 200, false, 0.83, 200, 250, 0xFFFF0000u},
        {"dimmed, partly under the panel", 150, 200, true, 1, 200, 250, 0xFF660000u},
        {"dimmed, under the hole of a stretched panel", 450, 260, true, 0.83, 549, 316, 0xFF660000u},
    };
    auto red = paint(200, 100, [](int, int) { return 0xFFFF0000u; });
    auto pic = panel(600, 400, true);
    auto background = noise(W, H, 1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames f;
        f.stage->addChild(bitmapOf(background, 0, 0));
        f.stage->addChild(bitmapOf(red, c.redX, c.redY));
        f.stage->addChild(bitmapOf(noise(150, 120, 2, false), 100, 500));
        if (c.dimmed) {
            auto dim = std::make_shared<Sprite>();
            dim->graphics.beginFill(0x000000, 0.6);
            dim->graphics.drawRect(0, 0, W, H);
            f.stage->addChild(dim);
        }
        f.stage->addChild(bitmapOf(pic, 300, 150, c.panelScale));
        f.stage->addChild(bitmapOf(noise(120, 60, 3, true), 400, 300));  // a key on the panel
        // The panel's opaque middle is known once it stayed the same for a frame.
        for (int i = 0; i < 3; ++i) f.wholeFrame();
        EXPECT_EQ(at(f.screen.s, c.lookX, c.lookY), c.expected);
        EXPECT_EQ(f.rowsDifferingFromAFullRedraw(), 0);
    }
}

TEST(HiddenDrawTest, TheOpaqueMiddleOfAPictureHoldsOnlyOpaquePixels) {
    struct Case {
        const char* what;
        RasterPtr pic;
        int rects;       // how many are found
        double heldPct;  // at least this share of the opaque pixels lies in them
    };
    const Case cases[] = {
        {"a block",
         paint(100, 60,
               [](int x, int y) { return x >= 10 && x < 90 && y >= 5 && y < 55 ? 0xFF000000u : 0u; }),
         1, 100},
        {"a rounded panel", panel(600, 400, false), 4, 95},
        {"a panel with a hole", panel(600, 400, true), -1, 0},
        {"noise", noise(64, 64, 4, false), -1, 0},
        {"nothing opaque", paint(50, 50, [](int, int) { return 0x80FFFFFFu; }), 0, 0},
        {"one pixel", paint(1, 1, [](int, int) { return 0xFF123456u; }), 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Rect rects[4];
        const int n = opaqueInterior(c.pic->surface(), rects, 4);
        if (c.rects >= 0) {
            EXPECT_EQ(n, c.rects);
        }
        int wrong = 0, opaque = 0, held = 0;
        for (int y = 0; y < c.pic->height(); ++y)
            for (int x = 0; x < c.pic->width(); ++x) {
                const bool isOpaque = c.pic->pixel(x, y) >> 24 == 255;
                bool in = false;
                for (int k = 0; k < n; ++k) {
                    const SDL_Rect& r = rects[k];
                    in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
                }
                wrong += in && !isOpaque;
                opaque += isOpaque;
                held += in;
            }
        EXPECT_EQ(wrong, 0);
        if (opaque > 0) {
            EXPECT_GE(100.0 * held / opaque, c.heldPct);
        }
    }
    SDL_Rect block[4];
    ASSERT_EQ(opaqueInterior(cases[0].pic->surface(), block, 4), 1);
    EXPECT_EQ((std::array<int, 4>{block[0].x, block[0].y, block[0].w, block[0].h}),
              (std::array<int, 4>{10, 5, 80, 50}));
}

TEST(HiddenDrawTest, APartOfAStretchTakesOnlyTheSourcePixelsItIsSaidTo) {
    // A row opaque in [lo, hi) and transparent elsewhere, stretched: the output pixels of alpha 255 are
    // those whose every weighted source pixel lies inside.
    struct Case {
        int srcN, outN, lo, hi;
    };
    const Case cases[] = {{1358, 1142, 44, 1314}, {120, 107, 3, 117}, {100, 250, 0, 100}, {100, 250, 10, 11},
                          {40, 97, 5, 6},         {300, 1280, 0, 1},  {7, 3, 2, 5},       {64, 64, 10, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcN) + " to " + std::to_string(c.outN) + ", inside " +
                     std::to_string(c.lo) + ".." + std::to_string(c.hi));
        auto row =
            paint(c.srcN, 1, [&](int x, int) { return x >= c.lo && x < c.hi ? 0xFFFFFFFFu : 0x00FFFFFFu; });
        auto out = Raster::create(c.outN, 1);
        stretchLinear(row->surface(), SDL_Rect{0, 0, c.srcN, 1}, c.outN, 1, SDL_Rect{0, 0, c.outN, 1},
                      out->surface());
        int first = 0, end = 0;
        stretchedWithin(c.srcN, c.outN, c.lo, c.hi, first, end);
        int wrong = 0;
        for (int x = 0; x < c.outN; ++x) wrong += (out->pixel(x, 0) >> 24 == 255) != (x >= first && x < end);
        EXPECT_EQ(wrong, 0) << first << ".." << end;
    }
}

TEST(HiddenDrawTest, FillsOverTheScreenOrOverACopiedPictureAreEachPixelBlendedOnItsOwn) {
    const SDL_Color colours[] = {{0, 0, 0, 153}, {255, 128, 7, 1}, {10, 200, 30, 254}, {90, 90, 255, 255}};
    auto pic = noise(300, 4, 5, true);
    for (const SDL_Color& c : colours) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " alpha " +
                     std::to_string(c.a));
        // Widths from 1 to 11 and a long one, at every offset within a block of four.
        for (int w : {1, 2, 3, 5, 7, 11, 257}) {
            Surface fill, dimmed;
            std::mt19937 rng{unsigned(w)};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 300; ++x) at(fill.s, x, y) = rng();
            Surface before;
            for (int y = 0; y < 4; ++y) std::memcpy(&at(before.s, 0, y), &at(fill.s, 0, y), 300 * 4);
            const SDL_Rect clip{1, 0, 299, 4};
            SDL_SetClipRect(fill.s, &clip);
            SDL_SetClipRect(dimmed.s, &clip);
            fillBlend(fill.s, SDL_Rect{w % 4, 0, w, 3}, c);
            blitDimmed(dimmed.s, *pic, SDL_Rect{w % 4, 1, w, 3}, w % 4, 0, c);
            int wrongFill = 0, wrongDimmed = 0;
            for (int y = 0; y < 3; ++y)
                for (int x = std::max(1, w % 4); x < w % 4 + w; ++x) {
                    wrongFill += at(fill.s, x, y) != fillReference(at(before.s, x, y), c);
                    wrongDimmed += at(dimmed.s, x, y) != fillReference(pic->pixel(x, y + 1), c);
                }
            EXPECT_EQ(wrongFill, 0) << "width " << w;
            EXPECT_EQ(wrongDimmed, 0) << "width " << w;
            EXPECT_EQ(at(fill.s, 0, 0), at(before.s, 0, 0)) << "outside the clip nothing changes";
            EXPECT_EQ(at(fill.s, 0, 3), at(before.s, 0, 3));
        }
    }
}
