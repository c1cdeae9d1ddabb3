// Turned and scaled picture draws into a CPU surface against the plain form, one target pixel at a
// time: over angles, scales and sub-pixel offsets, clips and target edges, colour changes, parts of
// the picture, and pictures whose edge is transparent, opaque or half transparent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/display/SoftwareBlit.h"

using namespace engine;

namespace turnedblit {

// Steps rows by the pitch in bytes, as rows may be padded. It checks no bounds and takes four
// bytes a pixel for granted, so callers keep x and y inside the surface.
uint32_t& at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Owns its surface and frees it once, which is why copying is deleted: two owners would free it
// twice.
struct Target {
    SDL_Surface* s;
    Target(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Target() { SDL_FreeSurface(s); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    // Copies memory row by row, so a clip rectangle left on the surface by an earlier case does
    // not hold it back as it would an SDL blit. Both targets must have the same size.
    void copyFrom(const Target& o) {
        for (int y = 0; y < s->h; ++y) std::memcpy(&at(s, 0, y), &at(o.s, 0, y), size_t(s->w) * 4);
    }
    // The first pixel that differs from o, as "x,y got want"; empty when none.
    std::string firstDifference(const Target& o) const {
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                if (at(s, x, y) != at(o.s, x, y)) {
                    char text[80];
                    std::snprintf(text, sizeof text, "%d,%d %08X %08X", x, y, at(s, x, y), at(o.s, x, y));
                    return text;
                }
        return "";
    }
};

// The plain form: each target pixel's centre mapped back into the part (16.16 fixed point, the row's
// ends where the centre lies within half a pixel of the part), its four neighbours (the last column and
// row standing in past the part) weighted by alpha and 8-bit fractions, the colour divided out and
// rounded down, multiplied by the colour change (each factor + 1, of 256) and drawn source over.
void plainTurned(SDL_Surface* dst, SDL_Surface* src, const SDL_Rect& sr, const Matrix& m, SDL_Color mod) {
    // The part's bounding box on the target, rounded outwards and cut to the clip, limits the rows
    // and columns tried. Which columns of a row really meet the part is worked out below.
    const Rect box = m.applyRect({double(sr.x), double(sr.y), double(sr.w), double(sr.h)});
    SDL_Rect clip;
    SDL_GetClipRect(dst, &clip);
    const int x0 = std::max(clip.x, int(std::floor(box.x))), y0 = std::max(clip.y, int(std::floor(box.y)));
    const int x1 = std::min(clip.x + clip.w, int(std::ceil(box.right())));
    const int y1 = std::min(clip.y + clip.h, int(std::ceil(box.bottom())));
    const Matrix inv = m.inverted();
    const int lastU = sr.x + sr.w - 1, lastV = sr.y + sr.h - 1;
    // Division by 255 rounded to nearest without dividing: 255 * 255 = 65025 gives 255, 128 gives
    // 1 and 127 gives 0.
    const auto div255 = [](uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
    for (int y = y0; y < y1; ++y) {
        // Source position for the centre of column 0 in this row; column x adds inv.a * x and
        // inv.b * x. The final - 0.5 puts whole numbers on source pixel centres, so an unmoved,
        // unscaled picture gives ub = 0 and vb = y.
        const double ub = inv.a * 0.5 + inv.c * (y + 0.5) + inv.tx - 0.5;
        const double vb = inv.b * 0.5 + inv.d * (y + 0.5) + inv.ty - 0.5;
        double lo = x0, hi = x1 - 1;
        // Each axis holds its start, its step per column and the part's two borders, half a pixel
        // outside the first and last centres. Both axes narrow the same lo..hi range.
        const double axes[2][4] = {{ub, inv.a, sr.x - 0.5, lastU + 0.5},
                                   {vb, inv.b, sr.y - 0.5, lastV + 0.5}};
        for (const auto& ax : axes) {
            // The row runs parallel to this axis, as in unturned draws, and dividing by the step
            // would blow up. The whole row is then inside or outside, and hi = lo - 1 makes it
            // empty.
            if (std::fabs(ax[1]) < 1e-12) {
                if (ax[0] < ax[2] || ax[0] > ax[3]) hi = lo - 1;
                continue;
            }
            // Solves for the columns where the row crosses the two borders; a negative step gives
            // them the other way round. With start -3, step 0.5 and borders -0.5 and 39.5 they are
            // 5 and 85, both included.
            double a = (ax[2] - ax[0]) / ax[1], b = (ax[3] - ax[0]) / ax[1];
            if (a > b) std::swap(a, b);
            lo = std::max(lo, std::ceil(a)), hi = std::min(hi, std::floor(b));
        }
        for (int x = int(lo); lo <= hi && x <= int(hi); ++x) {
            // Start and step are rounded to 16.16 separately and then combined. Rounding the
            // finished position instead could give another fraction, and the comparison is exact.
            // The clamp moves centres in the outer half pixel onto the edge pixel.
            const int64_t u =
                std::clamp<int64_t>(std::llround(ub * 65536.0) + std::llround(inv.a * 65536.0) * x,
                                    int64_t(sr.x) << 16, int64_t(lastU) << 16);
            const int64_t v =
                std::clamp<int64_t>(std::llround(vb * 65536.0) + std::llround(inv.b * 65536.0) * x,
                                    int64_t(sr.y) << 16, int64_t(lastV) << 16);
            const int iu = int(u >> 16), iv = int(v >> 16);
            // On the last column or row the fraction is 0 and the second neighbour weighs nothing,
            // yet it is still read. Keeping it inside the part keeps that read inside the picture.
            const int ju = std::min(iu + 1, lastU), jv = std::min(iv + 1, lastV);
            // The top 8 bits of the fraction: u = 2.75 is 180224 in 16.16 and gives fu = 192. With
            // fv = 0 the weights are 16384, 49152, 0 and 0; the four add up to 65536.
            const uint64_t fu = uint64_t(u >> 8) & 255, fv = uint64_t(v >> 8) & 255;
            const uint32_t p[4] = {at(src, iu, iv), at(src, ju, iv), at(src, iu, jv), at(src, ju, jv)};
            const uint64_t w[4] = {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv};
            uint64_t A = 0, c[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                A += (p[k] >> 24) * w[k];
                // Colour counts by its alpha as well as its weight, so colour left in fully
                // transparent pixels does not bleed into the edges.
                for (int ch = 0; ch < 3; ++ch) c[ch] += ((p[k] >> (8 * ch)) & 255) * (p[k] >> 24) * w[k];
            }
            // Less than half an alpha step in total draws nothing, which also keeps the division
            // by A below away from zero. Sums from 32768 to 65535 pass here, but A >> 16 makes
            // them 0 and the next test drops them.
            if (A < 32768) continue;
            // With mod.a = 255 the factor is 256 and alpha stays as it is. With 140, an alpha of
            // 255 becomes 255 * 141 >> 8 = 140; with 3, alphas below 64 become 0 and are skipped.
            const uint32_t a = uint32_t(((A >> 16) * (mod.a + 1u)) >> 8);
            if (a == 0) continue;
            // Blue comes first because channel 0 is the lowest byte of an ARGB pixel.
            const uint32_t factor[3] = {mod.b + 1u, mod.g + 1u, mod.r + 1u};
            // d is a reference into the target. The new pixel is gathered in out and stored at the
            // end, since each channel still needs the old value.
            uint32_t& d = at(dst, x, y);
            uint32_t out = (a + div255((d >> 24) * (255 - a))) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t s = (uint32_t(c[ch] / A) * factor[ch]) >> 8;
                out |= div255(s * a + ((d >> (8 * ch)) & 255) * (255 - a)) << (8 * ch);
            }
            d = out;
        }
    }
}

enum class Edge { kTransparent, kOpaque, kHalf };

// 40 × 30: random pixels (transparent, opaque and in between), a block of one opaque colour, an opaque
// gradient, a transparent hole, a band of one half-transparent colour, and a one-pixel frame as `edge`.
RasterPtr picture(Edge edge) {
    // The generator has a fixed seed, so pictures of different edges differ only in their outer
    // frame.
    auto r = Raster::create(40, 30);
    SDL_Surface* s = r->surface();
    std::mt19937 rng(11);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t v = rng();
            uint32_t a = v >> 24;
            // Alphas below 50 become 0 and those above 200 become 255, so roughly a fifth of the
            // pixels each are clear and opaque. Clear ones keep their random colour, which would
            // show if colour were not weighted by alpha.
            a = a < 50 ? 0 : a > 200 ? 255 : a;
            at(s, x, y) = (a << 24) | (v & 0xFFFFFF);
        }
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 15; ++x) at(s, x, y) = 0xFF3366CCu;
    // The factors keep each channel within a byte: x goes up to 28 and y to 12, which gives 252
    // and 228.
    for (int y = 3; y < 13; ++y)
        for (int x = 17; x < 29; ++x)
            at(s, x, y) = 0xFF000000u | uint32_t(x * 9 << 16) | uint32_t(y * 19 << 8) | 77u;
    for (int y = 15; y < 27; ++y)
        for (int x = 14; x < 36; ++x) at(s, x, y) = 0;
    for (int y = 22; y < 26; ++y)
        for (int x = 2; x < 12; ++x) at(s, x, y) = 0x80FF8800u;
    const uint32_t frame = edge == Edge::kTransparent ? 0u
                           : edge == Edge::kOpaque    ? 0xFF20A040u
                                                      : 0x7F20A040u;
    // The frame goes on last so that it replaces the random pixels along all four sides.
    for (int x = 0; x < 40; ++x) at(s, x, 0) = at(s, x, 29) = frame;
    for (int y = 0; y < 30; ++y) at(s, 0, y) = at(s, 39, y) = frame;
    // The pixels were written straight into the surface, so the raster is told of the change after
    // the last write.
    r->touch();
    return r;
}

// A target of random pixels, the same for every draw.
void fillNoise(Target& t, unsigned seed) {
    std::mt19937 rng(seed);
    // The set bit keeps every target alpha at 16 or more. Alphas still vary, so the blending of
    // the target's own alpha is compared too.
    for (int y = 0; y < t.s->h; ++y)
        for (int x = 0; x < t.s->w; ++x) at(t.s, x, y) = rng() | 0x10000000u;
}

Matrix turned(double x, double y, double degrees, double sx, double sy, const SDL_Rect& part) {
    // Read from right to left: the part's centre moves to the origin, is scaled and turned there,
    // and then lands on (x, y). A 20 x 20 part is thus moved by (-10, -10) first.
    return Matrix::translate(x, y) * Matrix::rotateDeg(degrees) * Matrix::scale(sx, sy) *
           Matrix::translate(-part.x - part.w / 2.0, -part.y - part.h / 2.0);
}

}  // namespace turnedblit

using namespace turnedblit;

TEST(TurnedBlitTest, EveryAngleScaleAndOffsetDrawsThePlainFormExactly) {
    Platform platform{true};
    Target background(240, 200), got(240, 200), want(240, 200);
    fillNoise(background, 3);
    // The right angles make one source axis stand still along a row. At the largest scale the
    // picture is 124 x 93 with a diagonal of 155, so around (120, 100) it stays within the 240 x
    // 200 target at every angle.
    const double angles[] = {0, 0.4, -8, 8, 30, 45, 90, 133, 180, 270, -71};
    const double scales[] = {0.07, 0.3, 0.55, 1.0, 1.6, 3.1};
    const double offsets[][2] = {{0, 0}, {0.25, 0.75}, {0.5, 0.5}, {0.9, 0.1}};
    const SDL_Color mods[] = {
        {255, 255, 255, 255}, {255, 255, 255, 140}, {200, 90, 30, 255}, {0, 255, 128, 3}};
    const SDL_Rect whole{0, 0, 40, 30};
    int n = 0;
    for (Edge edge : {Edge::kTransparent, Edge::kOpaque, Edge::kHalf}) {
        auto pic = picture(edge);
        for (double angle : angles)
            for (double scale : scales)
                for (const auto& off : offsets) {
                    // The innermost loop has four offsets and there are four colour changes, so
                    // each offset meets the same change every time: {0.25, 0.75} goes with alpha
                    // 140. n is already raised when sy is chosen, which makes every third
                    // combination uneven.
                    const SDL_Color mod = mods[n++ % 4];
                    // Scaled alike and unalike along the axes.
                    const double sy = n % 3 == 0 ? scale * 0.7 : scale;
                    const Matrix m = turned(120 + off[0], 100 + off[1], angle, scale, sy, whole);
                    SCOPED_TRACE(std::to_string(angle) + " degrees, scale " + std::to_string(scale) + " x " +
                                 std::to_string(sy) + ", offset " + std::to_string(off[0]) + ", " +
                                 std::to_string(off[1]) + ", edge " + std::to_string(int(edge)) + ", alpha " +
                                 std::to_string(mod.a));
                    // Twice, a frame apart: the second draw of an unchanged picture passes over its empty
                    // blocks.
                    for (int draw = 0; draw < 2; ++draw) {
                        pic->markDrawn(uint64_t(draw) + 1);
                        // Drawing blends with what is there, so both targets go back to the same
                        // background before each draw.
                        got.copyFrom(background), want.copyFrom(background);
                        blitTransformed(got.s, *pic, whole, m, mod);
                        plainTurned(want.s, pic->surface(), whole, m, mod);
                        ASSERT_EQ(got.firstDifference(want), "") << "draw " << draw;
                    }
                }
    }
}

TEST(TurnedBlitTest, ClipsTargetEdgesAndPartsCutTheDrawWhereThePlainFormDoes) {
    Platform platform{true};
    Target background(200, 160), got(200, 160), want(200, 160);
    fillNoise(background, 8);
    auto pic = picture(Edge::kHalf);
    auto opaquePic = picture(Edge::kOpaque);
    // The picture still has its hole and its half-transparent band, so each alpha is forced to 255
    // while the colours stay. touch() comes before noteOpacity(), which must find the changed
    // pixels opaque for the last two cases.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) at(opaquePic->surface(), x, y) |= 0xFF000000u;
    opaquePic->touch();
    ASSERT_TRUE(opaquePic->noteOpacity());
    struct Case {
        const char* what;
        SDL_Rect clip, part;
        double x, y, degrees, scale;
        bool opaque;
    };
    const SDL_Rect all{0, 0, 200, 160}, whole{0, 0, 40, 30};
    // x and y say where the part's centre lands. At 2.2 the picture is 88 x 66 around (100.3,
    // 80.6), so the first four clips cut close to its middle. The part {25, 18, 15, 12} ends
    // exactly at the picture's 40 x 30 corner, while {5, 7, 21, 13} has picture pixels beyond it
    // that must not be blended in.
    const Case cases[] = {
        {"clip through the left", {101, 0, 99, 160}, whole, 100.3, 80.6, 21, 2.2, false},
        {"clip through the right", {0, 0, 97, 160}, whole, 100.3, 80.6, 21, 2.2, false},
        {"clip through the top", {0, 83, 200, 77}, whole, 100.3, 80.6, -37, 2.2, false},
        {"clip through the bottom", {0, 0, 200, 79}, whole, 100.3, 80.6, -37, 2.2, false},
        {"a small clip inside", {90, 70, 13, 9}, whole, 100.3, 80.6, 64, 2.9, false},
        {"past the left edge", all, whole, 8.5, 80, 12, 1.4, false},
        {"past the right edge", all, whole, 193.2, 80, 100, 1.4, false},
        {"past the top edge", all, whole, 100, 4.7, -160, 1.4, false},
        {"past the bottom edge", all, whole, 100, 157.1, 250, 1.4, false},
        {"a corner off the target", all, whole, 2, 158, 45, 2.5, false},
        {"a part inside the picture", all, {5, 7, 21, 13}, 100.5, 80.5, -71, 3.3, false},
        {"a part at the right and bottom edges", all, {25, 18, 15, 12}, 100.5, 80.5, 33, 3.3, false},
        {"a part one pixel wide", all, {20, 2, 1, 26}, 100, 80, 180, 2, false},
        {"a part one pixel high", all, {3, 12, 30, 1}, 100, 80, 17, 2, false},
        {"an opaque picture", all, whole, 100.2, 80.9, 28, 1.7, true},
        {"an opaque picture, reduced", all, whole, 100.2, 80.9, -140, 0.6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RasterPtr& p = c.opaque ? opaquePic : pic;
        const Matrix m = turned(c.x, c.y, c.degrees, c.scale, c.scale, c.part);
        for (int draw = 0; draw < 2; ++draw) {
            got.copyFrom(background), want.copyFrom(background);
            // Both targets need the same clip, as plainTurned reads it from its own target. It
            // stays set until the next case replaces it.
            SDL_SetClipRect(got.s, &c.clip), SDL_SetClipRect(want.s, &c.clip);
            blitTransformed(got.s, *p, c.part, m, SDL_Color{230, 255, 180, 220});
            plainTurned(want.s, p->surface(), c.part, m, SDL_Color{230, 255, 180, 220});
            ASSERT_EQ(got.firstDifference(want), "") << "draw " << draw;
        }
    }
}

TEST(TurnedBlitTest, ATurnedOpaqueSquareCoversItsMiddleAndLeavesItsOutsideAlone) {
    Platform platform{true};
    Target t(100, 100);
    SDL_FillRect(t.s, nullptr, 0xFF102030u);
    auto square = Raster::create(20, 20);
    SDL_FillRect(square->surface(), nullptr, 0xFFFF8000u);
    square->touch();
    const SDL_Rect whole{0, 0, 20, 20};
    // 45 degrees at twice the size, centred on (50, 50): corners at 50 ± 28 along the axes.
    blitTransformed(t.s, *square, whole, turned(50, 50, 45, 2, 2, whole), SDL_Color{255, 255, 255, 255});
    // The half diagonal is 20 * 1.414 = 28.3, so a point is inside while its distances from (50,
    // 50) along x and y add up to less than that. (70, 50) has 20; (72, 72) has 44 and is outside,
    // although it lies within the square's bounding box.
    EXPECT_EQ(at(t.s, 50, 50), 0xFFFF8000u);
    EXPECT_EQ(at(t.s, 70, 50), 0xFFFF8000u);
    EXPECT_EQ(at(t.s, 50, 30), 0xFFFF8000u);
    EXPECT_EQ(at(t.s, 72, 72), 0xFF102030u);  // outside the turned square's side
    EXPECT_EQ(at(t.s, 28, 28), 0xFF102030u);
    EXPECT_EQ(at(t.s, 50, 85), 0xFF102030u);  // past its lowest corner
}
