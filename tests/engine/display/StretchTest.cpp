// The linear stretch's fast form against the plain one, byte for byte: the per-pixel loop below is the
// stretch as it was written first (each output pixel's four neighbours weighed channel by channel).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/display/Raster.h"
#include "engine/display/SoftwareBlit.h"

using namespace engine;

namespace {

uint32_t* stretchRow(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// SDL's fixed point: 16.16 source positions, 7-bit weights; outside the source centres the edge pixel.
void stretchSourceAt(int srcN, int dstN, int i, int& index, int& frac) {
    const int64_t step = int64_t(int32_t((uint32_t(srcN) << 16) / uint32_t(dstN)));
    const int64_t start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    const int64_t fp = start + step * i;
    index = 0, frac = 0;
    if (fp < 0) return;
    const int idx = int(uint64_t(fp) >> 16);
    if (idx > srcN - 2) {
        index = srcN - 1;
        return;
    }
    index = idx, frac = int((fp >> 9) & 127);
}

uint32_t stretchBilinear(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t fx, uint32_t fy) {
    const uint32_t gx = 128 - fx, gy = 128 - fy;
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const uint32_t l = ((c00 >> k) & 255) * gy + ((c10 >> k) & 255) * fy;
        const uint32_t r = ((c01 >> k) & 255) * gy + ((c11 >> k) & 255) * fy;
        out |= ((l * gx + r * fx) >> 14) << k;
    }
    return out;
}

// Output pixel (x, y) of the window of part stretched to outW x outH.
uint32_t stretchReference(SDL_Surface* src, const SDL_Rect& part, int outW, int outH, int x, int y) {
    int i, fx, iy, fy;
    stretchSourceAt(part.w, outW, x, i, fx);
    stretchSourceAt(part.h, outH, y, iy, fy);
    const uint32_t* r0 = stretchRow(src, part.y + iy) + part.x;
    const uint32_t* r1 = fy ? stretchRow(src, part.y + iy + 1) + part.x : r0;
    const int j = fx ? i + 1 : i;
    return stretchBilinear(r0[i], r0[j], r1[i], r1[j], uint32_t(fx), uint32_t(fy));
}

enum class Fill { Transparent, Opaque, HalfTransparent, Random, BlobInClear, ColouredClear };

// A source w x h whose part lies at its bottom right corner (a read past the part's last pixel runs
// off the pixels).
std::shared_ptr<Raster> stretchSource(int w, int h, Fill fill, unsigned seed) {
    auto r = Raster::create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = rng();
            // An ellipse around the middle holds the picture; a clear margin around it.
            const double ex = (x + 0.5 - w / 2.0) / (w * 0.35), ey = (y + 0.5 - h / 2.0) / (h * 0.35);
            uint32_t p = 0;
            switch (fill) {
                case Fill::Transparent:
                    p = 0;
                    break;
                case Fill::Opaque:
                    p = 0xFF000000u | v;
                    break;
                case Fill::HalfTransparent:
                    p = 0x80000000u | v;
                    break;
                case Fill::Random:
                    p = v;
                    break;
                case Fill::BlobInClear:
                    p = ex * ex + ey * ey < 1 ? v | 0x40000000u : 0;
                    break;
                // Alpha 0 everywhere but colour left in: such pixels are not skipped as empty.
                case Fill::ColouredClear:
                    p = (v & 7) == 0 ? v & 0x00FFFFFFu : 0;
                    break;
            }
            stretchRow(r->surface(), y)[x] = p;
        }
    return r;
}

}  // namespace

TEST(LinearStretchTest, EveryWindowIsThePlainPerPixelStretchByteForByte) {
    struct Case {
        int srcW, srcH, outW, outH;
    };
    const Case cases[] = {
        {40, 30, 97, 71},                                             // grown
        {40, 30, 13, 9},                                              // shrunk to a third
        {180, 209, 165, 192}, {127, 148, 126, 147},                   // a little smaller, as pets are drawn
        {300, 7, 37, 3},                                              // shrunk eight times across
        {1, 5, 20, 20},       {7, 1, 30, 4},        {1, 1, 5, 3},     // one-pixel columns and rows
        {33, 17, 35, 19},     {16, 16, 16, 16},     {3, 2, 201, 90},  // odd widths, unchanged, grown a lot
    };
    const Fill fills[] = {Fill::Transparent, Fill::Opaque,      Fill::HalfTransparent,
                          Fill::Random,      Fill::BlobInClear, Fill::ColouredClear};
    for (const Case& c : cases) {
        for (const Fill fill : fills) {
            SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " to " +
                         std::to_string(c.outW) + "x" + std::to_string(c.outH) + ", fill " +
                         std::to_string(int(fill)));
            auto src = stretchSource(c.srcW + 3, c.srcH + 2, fill, unsigned(c.outW * 31 + int(fill)));
            const SDL_Rect part{3, 2, c.srcW, c.srcH};
            const int w = c.outW, h = c.outH;
            const SDL_Rect windows[] = {{0, 0, w, h},
                                        {w / 3, h / 4, w / 2 + 1, h / 2 + 1},
                                        {w - 1, h - 1, 1, 1},
                                        {0, h / 2, w, 1},
                                        {w / 2, 0, 1, h},
                                        {1, 1, w - 2 > 0 ? w - 2 : 1, h - 2 > 0 ? h - 2 : 1},
                                        {w / 5, h / 3, w - w / 5, h - h / 3}};
            for (const SDL_Rect& win : windows) {
                auto out = Raster::create(win.w, win.h);
                stretchLinear(src->surface(), part, w, h, win, out->surface());
                bool same = true;
                for (int y = 0; y < win.h && same; ++y)
                    for (int x = 0; x < win.w && same; ++x) {
                        const uint32_t want =
                            stretchReference(src->surface(), part, w, h, win.x + x, win.y + y);
                        const uint32_t got = stretchRow(out->surface(), y)[x];
                        if (got != want) {
                            same = false;
                            ADD_FAILURE() << "window " << win.x << "," << win.y << " " << win.w << "x"
                                          << win.h << ": pixel " << x << "," << y << " is " << std::hex << got
                                          << ", not " << want;
                        }
                    }
            }
        }
    }
}
