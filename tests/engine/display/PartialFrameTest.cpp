// The software drawing path's own arithmetic and bounds: stretched windows as SDL stretches whole
// pictures, blending several pixels at once as one at a time, turned pictures as the plain per-pixel
// form draws them, frames that redraw only what changed (pixel for pixel what a whole redraw gives),
// and a picture at a huge scale that allocates no more than a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Every Surface is W by H, and the frame tests also compare pixel counts and buffer sizes with
// these two, so a picture meant to cover the screen must be made exactly this size.
constexpr int W = 1280, H = 768;

// The pitch counts bytes, so the row offset is added before the cast to 32-bit pixels. Nothing
// checks x, y or the format: callers stay inside a surface of four bytes a pixel.
uint32_t& px(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Random pixels: some transparent, some opaque, most in between; all opaque when `opaque`.
RasterPtr noise(int w, int h, unsigned seed, bool opaque = false) {
    auto r = Raster::create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The engine's sequence is fixed by the standard, so a seed gives the same picture on
            // every run.
            uint32_t v = rng();
            uint32_t a = v >> 24;
            // Alphas 0 to 39 become 0 and 216 to 255 become 255, about one pixel in six each. The
            // `opaque` test comes second, so it also lifts an alpha just set to 0.
            if (a < 40) a = 0;
            if (a > 215 || opaque) a = 255;
            // A transparent pixel keeps its random colour, so a draw that lets the colour of alpha
            // 0 leak through gives a wrong result.
            px(r->surface(), x, y) = (a << 24) | (v & 0xFFFFFF);
        }
    // The pixels went straight into the surface, past the Raster's own methods, so touch() follows
    // once they are final.
    r->touch();
    return r;
}

// Owns its SDL surface and frees it at the end of its scope. Pass it by reference: a copy would
// free the same surface twice.
struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ~Surface() { SDL_FreeSurface(s); }
    // Counts rows, not pixels: a row adds one whether one pixel or all 1280 differ, so the result
    // runs from 0 to 768. Alpha is compared too, and the clip plays no part.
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
    // Both enlarging and shrinking, a source of one column, one axis kept while the other grows,
    // and a squeeze to three rows.
    const Case cases[] = {{40, 30, 97, 71}, {40, 30, 13, 9},   {2, 2, 50, 50},
                          {1, 5, 20, 20},   {64, 64, 64, 200}, {300, 7, 1280, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " to " + std::to_string(c.outW) +
                     "x" + std::to_string(c.outH));
        // The source is four pixels larger each way than the part used, which starts at 2,3. A
        // sample taken outside the part picks up foreign noise and shows as a mismatch.
        auto src = noise(c.srcW + 4, c.srcH + 4, unsigned(c.outW));
        SDL_Rect part{2, 3, c.srcW, c.srcH};
        auto whole = Raster::create(c.outW, c.outH);
        SDL_Rect all{0, 0, c.outW, c.outH};
        ASSERT_EQ(SDL_SoftStretchLinear(src->surface(), &part, whole->surface(), &all), 0);
        // For a 97 x 71 result these are the whole, a 49 x 36 piece from 32,17, the last pixel at
        // 96,70 and the single row 35. Each window starts its sampling somewhere else, which must
        // not shift the steps.
        const SDL_Rect windows[] = {all,
                                    {c.outW / 3, c.outH / 4, c.outW / 2 + 1, c.outH / 2 + 1},
                                    {c.outW - 1, c.outH - 1, 1, 1},
                                    {0, c.outH / 2, c.outW, 1}};
        for (const SDL_Rect& win : windows) {
            auto out = Raster::create(win.w, win.h);
            // The window is given in coordinates of the full stretched result, while `out` holds
            // just the window, so its pixel 0,0 must equal the whole's pixel win.x, win.y.
            stretchLinear(src->surface(), part, c.outW, c.outH, win, out->surface());
            int wrong = 0;
            for (int y = 0; y < win.h; ++y)
                for (int x = 0; x < win.w; ++x)
                    wrong += px(out->surface(), x, y) != px(whole->surface(), win.x + x, win.y + y);
            EXPECT_EQ(wrong, 0) << "window " << win.x << "," << win.y << " " << win.w << "x" << win.h;
        }
    }
}

namespace {

// Exact source over destination with colour and alpha multiplied, one pixel at a time.
uint32_t overReference(uint32_t d, uint32_t p, SDL_Color m) {
    // A whole number divided by 255 can't end in exactly one half, so rounding to nearest has no
    // ties to settle.
    auto round255 = [](double v) { return uint32_t(std::lround(v / 255.0)); };
    uint32_t a = round255(double(p >> 24) * m.a);
    // A pixel whose alpha rounds to 0 leaves the target as it was: alpha 1 under a multiplier of
    // 77 is 0.3, so 0.
    if (a == 0) return d;
    uint32_t out = 0;
    // Blue first, since k = 0 is the lowest byte of an ARGB pixel.
    const uint8_t mods[3] = {m.b, m.g, m.r};
    for (int k = 0; k < 3; ++k) {
        // The colour change is rounded on its own before the blend: 128 under a multiplier of 100
        // is 50.2, so 50 goes on. Blending the unrounded value could differ by one.
        uint32_t c = round255(double((p >> (8 * k)) & 255) * mods[k]);
        out |= round255(double(c) * a + double((d >> (8 * k)) & 255) * (255 - a)) << (8 * k);
    }
    // Alpha blends as a colour of 255 would: 128 over 64 gives (255 x 128 + 64 x 127) / 255,
    // rounded to 160.
    return out | round255(255.0 * a + double(d >> 24) * (255 - a)) << 24;
}

}  // namespace

TEST(BlendTest, RowsBlendAsEachPixelRoundedOnItsOwn) {
    const auto reference = overReference;
    const SDL_Color mods[] = {
        {255, 255, 255, 255}, {255, 255, 255, 128}, {200, 100, 50, 255}, {30, 255, 90, 77}};
    // 257 is one more than a multiple of 4, 8 and 16, so blocks of any of those sizes leave pixels
    // over in a row.
    auto src = noise(257, 3, 7);
    for (const SDL_Color& m : mods) {
        SCOPED_TRACE(std::to_string(m.r) + " " + std::to_string(m.g) + " " + std::to_string(m.b) + " " +
                     std::to_string(m.a));
        Surface dst;
        std::mt19937 rng(11);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 300; ++x) px(dst.s, x, y) = rng() | 0x40000000u;
        // The blend overwrites its target, so the old pixels are kept for the reference to start
        // from.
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

TEST(BlendTest, ADrawOfAKnownPictureIsEachPixelBlendedWhateverTheClip) {
    // Rows of every mix a picture's edges make: long and short opaque runs, half-transparent runs of
    // one to three pixels, gaps short and long, and rows of noise; drawn a second time, so the draw
    // walks the picture's recorded runs.
    auto pic = noise(230, 12, 9);
    // Pairs of alpha and run length. Opaque runs of 15, 16 and 17 sit around a block of 16, and
    // alphas 1 and 254 sit right beside fully transparent and fully opaque.
    const int pattern[][2] = {{0, 3},   {128, 2},  {255, 20}, {90, 1},   {0, 9},  {255, 5}, {200, 3},
                              {0, 30},  {255, 40}, {17, 1},   {255, 2},  {60, 7}, {0, 4},   {255, 16},
                              {254, 1}, {1, 3},    {0, 12},   {255, 15}, {0, 1},  {255, 17}};
    // Eight rows take the pattern; the last four keep their noise.
    for (int y = 0; y < 8; ++y) {
        int x = 0;
        for (int k = 0; x < 230; k = (k + 1) % 20) {
            // Each row starts three entries further on, wrapping at the 20 entries (row 7 starts
            // at entry 1), so the same run meets different columns from row to row. The lengths
            // add up to 192, so a row of 230 comes round to its first entries again.
            const auto [alpha, len] = pattern[(k + 3 * y) % 20];
            for (int i = 0; i < len && x < 230; ++i, ++x)
                px(pic->surface(), x, y) = (uint32_t(alpha) << 24) | ((uint32_t(x) * 2654435761u) & 0xFFFFFF);
        }
    }
    pic->touch();
    struct Case {
        SDL_Color mod;
        int clipX, clipW;
    };
    // The picture covers columns 3 to 232 of the target. The clips leave it whole, cut one or both
    // of its ends, or keep a single column, so runs get entered and left midway.
    const Case cases[] = {{{255, 255, 255, 255}, 0, 1280}, {{255, 255, 255, 255}, 37, 61},
                          {{255, 255, 255, 255}, 90, 1},   {{255, 255, 255, 128}, 11, 150},
                          {{200, 100, 50, 255}, 60, 500},  {{30, 255, 90, 77}, 0, 100}};
    Surface scratch;
    blitCopy(scratch.s, *pic, SDL_Rect{0, 0, 230, 12}, 0, 0, SDL_Color{255, 255, 255, 255});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mod.a) + " alpha, " + std::to_string(c.mod.g) + " green, clip from " +
                     std::to_string(c.clipX) + " wide " + std::to_string(c.clipW));
        Surface dst;
        std::mt19937 rng(3);
        std::vector<uint32_t> before(300 * 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 300; ++x) before[size_t(y * 300 + x)] = px(dst.s, x, y) = rng() | 0x40000000u;
        const SDL_Rect clip{c.clipX, 0, c.clipW, 12};
        SDL_SetClipRect(dst.s, &clip);
        blitCopy(dst.s, *pic, SDL_Rect{0, 0, 230, 12}, 3, 0, c.mod);
        int wrong = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 300; ++x) {
                const uint32_t was = before[size_t(y * 300 + x)];
                // A pixel counts as drawn only inside both the picture and the clip; with a clip
                // from 11 wide 150 that is columns 11 to 160. The others must still hold their old
                // value, so a write past the clip fails too.
                const bool drawn = x >= 3 && x < 233 && x >= c.clipX && x < c.clipX + c.clipW;
                wrong += px(dst.s, x, y) != (drawn ? overReference(was, pic->pixel(x - 3, y), c.mod) : was);
            }
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

// A turned or scaled draw in its plain form, one target pixel at a time: the pixel centre mapped back
// into the source in 16.16 fixed point, its four neighbours weighted by alpha and 8-bit fractions,
// the colour divided out and rounded down, then multiplied by the colour change and drawn over.
void turnedReference(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& sr, const Matrix& m,
                     SDL_Color mod) {
    // The box around the turned part only limits the search. Which pixels of a row are drawn is
    // settled below from the source coordinates.
    Rect box = m.applyRect({double(sr.x), double(sr.y), double(sr.w), double(sr.h)});
    SDL_Rect clip;
    SDL_GetClipRect(dst, &clip);
    const int x0 = std::max(clip.x, int(std::floor(box.x))), y0 = std::max(clip.y, int(std::floor(box.y)));
    const int x1 = std::min(clip.x + clip.w, int(std::ceil(box.right())));
    const int y1 = std::min(clip.y + clip.h, int(std::ceil(box.bottom())));
    const Matrix inv = m.inverted();
    // The last column and row are inclusive here: a part from 5 that is 60 wide ends at 64.
    const double sx0 = sr.x, sy0 = sr.y, sx1 = sr.x + sr.w - 1, sy1 = sr.y + sr.h - 1;
    auto at = [&](int x, int y) { return px(const_cast<SDL_Surface*>(src), x, y); };
    for (int y = y0; y < y1; ++y) {
        // Source position of the pixel centre at x = 0 in this row. Taking off 0.5 puts whole
        // numbers on the centres of source pixels, which is what the neighbour weights below
        // expect.
        const double ub = inv.a * 0.5 + inv.c * (y + 0.5) + inv.tx - 0.5;
        const double vb = inv.b * 0.5 + inv.d * (y + 0.5) + inv.ty - 0.5;
        double lo = x0, hi = x1 - 1;
        // Solves mn <= base + step * x <= mx for x on each source axis and keeps the overlap. The
        // limits lie half a pixel beyond the outer centres, at the part's edges. With base 10,
        // step -0.5 and limits -0.5 and 59.5, the quotients are 21 and -99, swapped to the range
        // -99 to 21.
        for (auto [base, step, mn, mx] : {std::array<double, 4>{ub, inv.a, sx0 - 0.5, sx1 + 0.5},
                                          std::array<double, 4>{vb, inv.b, sy0 - 0.5, sy1 + 0.5}}) {
            // At quarter and half turns one source coordinate stays the same along a row, and
            // dividing by its step would be meaningless. The row is then wholly in or out on that
            // axis; hi below lo marks it empty, and the other axis can't widen it again.
            if (std::fabs(step) < 1e-12) {
                if (base < mn || base > mx) hi = lo - 1;
                continue;
            }
            double a = (mn - base) / step, b = (mx - base) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, std::ceil(a)), hi = std::min(hi, std::floor(b));
        }
        for (int x = int(lo); x <= int(hi) && lo <= hi; ++x) {
            // Start and step are rounded to 16.16 separately and x counts from the target's column
            // 0, so a clip that starts the row later gives the same positions. Rounding ub + inv.a
            // * x in one go would drift from this at larger x. The clamp makes the outer half
            // pixel repeat the edge.
            const int64_t uf =
                std::clamp<int64_t>(std::llround(ub * 65536.0) + std::llround(inv.a * 65536.0) * x,
                                    int64_t(sx0) << 16, int64_t(sx1) << 16);
            const int64_t vf =
                std::clamp<int64_t>(std::llround(vb * 65536.0) + std::llround(inv.b * 65536.0) * x,
                                    int64_t(sy0) << 16, int64_t(sy1) << 16);
            const int iu = int(uf >> 16), iv = int(vf >> 16);
            // On the last column or row the neighbour is the pixel itself, so nothing outside the
            // part is read, even when it is one pixel wide.
            const int ju = std::min(iu + 1, int(sx1)), jv = std::min(iv + 1, int(sy1));
            const uint32_t fu = uint32_t(uf >> 8) & 255, fv = uint32_t(vf >> 8) & 255;
            const uint32_t p[4] = {at(iu, iv), at(ju, iv), at(iu, jv), at(ju, jv)};
            // The four weights add up to 65536. A position of 10.75 across and none down has fu =
            // 192 and fv = 0, giving 16384 and 49152 for the upper two and 0 for the lower.
            const uint32_t w[4] = {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv};
            uint64_t A = 0, c[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // Colours are weighted by alpha as well, so a transparent neighbour adds no colour
                // to an edge.
                const uint64_t aw = uint64_t(p[k] >> 24) * w[k];
                A += aw;
                for (int ch = 0; ch < 3; ++ch) c[ch] += ((p[k] >> (8 * ch)) & 255) * aw;
            }
            // A is the alpha times 65536, so this drops anything under half a level. It also keeps
            // A from being 0 where the colour is divided by it.
            if (A < 32768) continue;
            // Multiplying by mod + 1 and shifting leaves a value unchanged at 255 and otherwise
            // rounds down: alpha 200 under 140 is 28200 >> 8 = 110. overReference rounds to
            // nearest, so the two aren't interchangeable: a channel of 1 under 200 gives 1 there
            // and 0 here.
            const uint32_t a = uint32_t((A >> 16) * (mod.a + 1u)) >> 8;
            if (a == 0) continue;
            const uint32_t mods[3] = {mod.b + 1u, mod.g + 1u, mod.r + 1u};
            uint32_t& d = px(dst, x, y);
            auto div255 = [](uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
            uint32_t out = std::min(255u, a + div255((d >> 24) * (255 - a))) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t v = (uint32_t(c[ch] / A) * mods[ch]) >> 8;
                // Both products are summed before the division, so each channel is rounded once in
                // the blend.
                out |= div255(v * a + ((d >> (8 * ch)) & 255) * (255 - a)) << (8 * ch);
            }
            d = out;
        }
    }
}

}  // namespace

TEST(TurnTest, TurnedAndScaledDrawsAreThePlainPerPixelFormExactly) {
    // Noise with a solid opaque block, a transparent hole and a band of one half-transparent colour,
    // so every kind of neighbourhood (empty, one colour, opaque, edge) is drawn.
    auto pic = noise(90, 70, 21);
    // SDL_FillRect stores the value without blending, which is how 0 cuts a transparent hole into
    // the noise.
    for (auto [r, argb] :
         {std::pair{SDL_Rect{10, 10, 30, 25}, 0xFF3366CCu}, std::pair{SDL_Rect{50, 30, 30, 30}, 0u},
          std::pair{SDL_Rect{0, 62, 90, 8}, 0x80FF8800u}})
        SDL_FillRect(pic->surface(), &r, argb);
    pic->touch();
    struct Case {
        double degrees, sx, sy;
        SDL_Rect part;
        SDL_Color mod;
    };
    const SDL_Color plain{255, 255, 255, 255}, faded{255, 255, 255, 140}, tinted{200, 90, 30, 255};
    const SDL_Rect all{0, 0, 90, 70};
    // The 90 and 180 degree turns reach the constant-coordinate case of the reference, the part
    // one pixel wide makes each column its own neighbour, and the 3 x 3 part at 12 times is nearly
    // all edge.
    const Case cases[] = {
        {0.4, 1.0, 1.0, all, plain},
        {17, 0.85, 0.85, all, plain},
        {-35, 0.85, 0.85, all, faded},
        {45, 1.0, 1.0, all, tinted},
        {90, 2.7, 2.7, all, plain},
        {133, 0.3, 0.3, all, plain},
        {200, 1.6, 0.7, all, faded},
        {-71, 3.9, 3.9, {5, 7, 60, 41}, plain},
        {180, 1.0, 1.0, {40, 20, 1, 30}, plain},
        {12, 12.0, 12.0, {0, 0, 3, 3}, tinted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees at " + std::to_string(c.sx) + " x " +
                     std::to_string(c.sy));
        // Read from the right: the picture's centre goes to the origin, is scaled and turned
        // there, then placed. The fractional target position keeps pixel centres off the source's
        // centres.
        const Matrix m = Matrix::translate(400.3, 300.7) * Matrix::rotateDeg(c.degrees) *
                         Matrix::scale(c.sx, c.sy) * Matrix::translate(-45, -35);
        // Twice, a frame apart: the second draw of an unchanged picture passes over its empty blocks.
        for (int draw = 0; draw < 2; ++draw) {
            pic->markDrawn(uint64_t(draw) + 1);
            Surface got, want;
            std::mt19937 rng(5);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) px(got.s, x, y) = px(want.s, x, y) = rng() | 0x20000000u;
            // A clip cutting through the draw: the pixels drawn are the same whatever part is drawn.
            const SDL_Rect clip{0, 0, 410, 768};
            // Both draws take the clip from their surface, so it has to be set on each before
            // drawing.
            for (SDL_Surface* s : {got.s, want.s}) SDL_SetClipRect(s, &clip);
            blitTransformed(got.s, *pic, c.part, m, c.mod);
            turnedReference(want.s, pic->surface(), c.part, m, c.mod);
            EXPECT_EQ(got.differing(want), 0u) << "draw " << draw;
        }
    }
}

TEST(TurnTest, APartReachingPastThePictureDrawsOnlyWhatThePictureHolds) {
    Platform platform{true};
    Surface screen;
    SDL_FillRect(screen.s, nullptr, 0xFF204060u);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen.s);
    {
        // The inner block ends the cache's life before the renderer it was given is destroyed.
        TextureCache cache{renderer};
        auto pic = Raster::create(40, 30);
        SDL_FillRect(pic->surface(), nullptr, 0xFFFF0000u);
        pic->touch();
        pic->noteOpacity();
        // Source columns 20..79 and rows 10..59 of a 40 x 30 picture, drawn at 1:1, turned 30 degrees.
        const SDL_Rect src{20, 10, 60, 50};
        const Matrix world = Matrix::translate(600, 300) * Matrix::rotateDeg(30);
        RenderContext ctx(renderer, cache);
        ctx.softwareTarget = screen.s;
        // The picture fills just the first 20 x 20 of the 60 x 50 area. Stretching it to fit, or
        // repeating its edge, would colour the two outer points checked below.
        ctx.drawRaster(*pic, Rect{0, 0, 60, 50}, world, ColorTransform{}, &src);
        ctx.finish();
        // Takes a point in the unturned area and reads the screen where it lands. The points lie
        // at least ten pixels from any edge, so cutting to whole pixels can't change the answer.
        auto at = [&](double lx, double ly) {
            Point p = world.apply({lx, ly});
            return px(screen.s, int(p.x), int(p.y));
        };
        EXPECT_EQ(at(10, 10), 0xFFFF0000u);  // source 30, 20: inside the picture
        EXPECT_EQ(at(45, 10), 0xFF204060u);  // source 65, 20: right of it
        EXPECT_EQ(at(10, 40), 0xFF204060u);  // source 30, 50: below it
    }
    SDL_DestroyRenderer(renderer);
}

namespace {

// A screen drawn as the app draws it, with the memory of its last frame.
struct Frames {
    // Members are built in this order, and each may need those above: the renderer draws into the
    // screen, and the cache takes the renderer.
    Platform platform{true};
    Surface screen;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen.s);
    TextureCache cache{renderer};
    StagePtr stage = Stage::create();
    ~Frames() { SDL_DestroyRenderer(renderer); }

    // The context lasts one frame, while the memory lives in the cache and carries over to the
    // next. That is what lets a second call find nothing to do; the result is the number of pixels
    // this frame drew.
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
        // Must be the colour frame() clears with, or rows where the background shows would differ
        // for no real reason.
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
    // Opaque noise over the whole screen hides the clear colour, and any area left stale or
    // restored from the wrong place shows up.
    auto bg = bitmapOf(noise(W, H, 1, true));
    auto a = bitmapOf(noise(120, 90, 2));
    auto b = bitmapOf(noise(200, 60, 3));
    auto rect = std::make_shared<Sprite>();
    // Half-transparent on purpose: blending it again over a region not repainted first would
    // darken or lighten it.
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
    // The changes add up, each starting from the state the last one left, so their order matters:
    // "put back on top" needs "taken away" before it. "Pixels changed" alters no property of the
    // object, only the picture's content.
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
        // A quarter of the screen is 245760 pixels. The lower bound catches a change that went
        // unnoticed, this one a fall back to redrawing everything.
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
    // Stretched whole at 40 times, the 300 x 200 picture would take 12000 x 8000 pixels, 384 MB.
    // The cases show its middle, its corner, a sliver of it, and a mirrored draw reaching from
    // 9000 back to -3000.
    const Case cases[] = {
        {40, -5000, -3000}, {40, 0, 0}, {40, 1000, 600}, {500, -70000, -40000}, {-40, 9000, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        pic->scaleX = pic->scaleY = c.scale;
        pic->x = c.x, pic->y = c.y;
        // Reset right before the frame, so neither the pictures made above nor the last case's
        // whole redraw counts towards the limit.
        Raster::resetLargestBuffer();
        f.frame();
        EXPECT_LE(Raster::largestBuffer(), size_t(W) * H * 4);
        EXPECT_EQ(f.rowsDifferingFromAWholeRedraw(), 0u);
    }
    // What shows at the screen's centre is the picture's left half, stretched.
    pic->scaleX = pic->scaleY = 40, pic->x = -5000, pic->y = -3000;
    f.frame();
    // Column 640 is source column (640 + 5000) / 40 = 141, left of the seam at 150, and column
    // 1100 is 152.5, right of it. The seam falls on screen column 1000, and both points are well
    // clear of the blend around it.
    EXPECT_EQ(px(f.screen.s, 640, 384), 0xFFFF0000u);
    EXPECT_EQ(px(f.screen.s, 1100, 384), 0xFF0000FFu);
}
