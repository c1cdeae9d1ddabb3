#include "engine/display/SoftwareBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

namespace {
inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Source over destination for one pixel of colour p (its alpha ignored) at straight alpha a (1..254).
// Two channels are worked at once in 16-bit lanes: every product fits (255 * 255 + 128 < 65536).
// The alpha lane takes 255 as its source, which gives a + (1 - a) * da.
inline uint32_t over(uint32_t d, uint32_t p, uint32_t a) {
    const uint32_t ia = 255 - a;
    p |= 0xFF000000u;
    uint32_t rb = (p & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// The part of a w × h draw at (dx, dy) that lies inside dst's clip rectangle; false when none.
bool clipped(const SDL_Surface* dst, int& dx, int& dy, int& w, int& h, int& sx, int& sy) {
    SDL_Rect clip;
    SDL_GetClipRect(const_cast<SDL_Surface*>(dst), &clip);
    int x0 = std::max(dx, clip.x), y0 = std::max(dy, clip.y);
    int x1 = std::min(dx + w, clip.x + clip.w), y1 = std::min(dy + h, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return false;
    sx += x0 - dx, sy += y0 - dy;
    dx = x0, dy = y0, w = x1 - x0, h = y1 - y0;
    return true;
}
}  // namespace

namespace {
// Two pixels as bytes, and as 16-bit lanes for the arithmetic (GCC and Clang vector extensions: SSE2
// on x86, NEON on ARM).
typedef uint8_t Px8 __attribute__((vector_size(8)));
typedef uint16_t Px16 __attribute__((vector_size(16)));

inline Px16 div255v(Px16 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source over destination for two pixels at once, rounding exactly as over() does: the alpha lane
// takes 255 as its source, so alpha 0 leaves the destination and alpha 255 replaces it, unblended.
inline void blend2(uint32_t* out, const uint32_t* in, Px16 mod, uint16_t ma, bool plainColour) {
    Px8 sb, db;
    std::memcpy(&sb, in, 8);
    std::memcpy(&db, out, 8);
    Px16 s = __builtin_convertvector(sb, Px16), d = __builtin_convertvector(db, Px16);
    Px16 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    if (ma != 255) a = div255v(a * ma);
    if (!plainColour) s = div255v(s * mod);
    const Px16 alphaLane = {0, 0, 0, 255, 0, 0, 0, 255};
    s |= alphaLane;
    Px16 v = s * a + d * (Px16(255 - a)) + 128;
    v = (v + (v >> 8)) >> 8;
    Px8 r = __builtin_convertvector(v, Px8);
    std::memcpy(out, &r, 8);
}

// One piece of a row: pixels that may be transparent, opaque or in between. Blocks of four are
// passed over when transparent and copied when opaque (and unchanged), where kLook; else every block
// is blended, which gives the same pixels: a run of a picture's recorded spans is mostly edge, where
// looking costs more than it saves (the outcome changes from block to block).
template <bool kLook>
inline void blendRun(uint32_t* out, const uint32_t* in, int n, SDL_Color mod, bool plainColour) {
    const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    const Px16 modv = {uint16_t(mb), uint16_t(mg), uint16_t(mr), 255,
                       uint16_t(mb), uint16_t(mg), uint16_t(mr), 255};
    const bool copyOpaque = plainColour && ma == 255;
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        if constexpr (kLook) {
            const uint32_t p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
            if (((p0 | p1 | p2 | p3) >> 24) == 0) continue;
            if (copyOpaque && ((p0 & p1 & p2 & p3) >> 24) == 255) {
                std::memcpy(out + x, in + x, 16);
                continue;
            }
        }
        blend2(out + x, in + x, modv, uint16_t(ma), plainColour);
        blend2(out + x + 2, in + x + 2, modv, uint16_t(ma), plainColour);
    }
    if (x + 2 <= n && ((in[x] | in[x + 1]) >> 24) != 0) {
        blend2(out + x, in + x, modv, uint16_t(ma), plainColour);
        x += 2;
    }
    for (; x < n; ++x) {
        uint32_t p = in[x];
        uint32_t a = p >> 24;
        if (a == 0) continue;
        if (a == 255 && ma == 255 && plainColour) {
            out[x] = p;
            continue;
        }
        if (!plainColour)
            p = (div255(((p >> 16) & 255) * mr) << 16) | (div255(((p >> 8) & 255) * mg) << 8) |
                div255((p & 255) * mb);
        if (ma != 255) a = div255(a * ma);
        if (a == 0) continue;
        out[x] = a == 255 ? (0xFF000000u | p) : over(out[x], p, a);
    }
}

// One axis of a linear stretch in SDL's fixed point (16.16 source positions, 7-bit weights).
struct StretchAxis {
    int64_t start, step;
    int srcN;
    StretchAxis(int srcN, int dstN) : srcN(srcN) {
        step = int64_t(int32_t((uint32_t(srcN) << 16) / uint32_t(dstN)));
        // The first output pixel's centre in source coordinates, less half a pixel.
        start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    }
    // Source pixel and the weight of the next one for output pixel i: before the first source centre
    // the first pixel, past the last pair the last pixel, unblended.
    void at(int i, int& index, int& frac) const {
        int64_t fp = start + step * i;
        if (fp < 0) {
            index = 0, frac = 0;
            return;
        }
        int idx = int(uint64_t(fp) >> 16);
        if (idx > srcN - 2) {
            index = srcN - 1, frac = 0;
            return;
        }
        index = idx, frac = int((fp >> 9) & 127);
    }
};

// The four neighbours weighted in each byte: vertically, then across, rounded down once at the end.
inline uint32_t bilinear7(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t fx, uint32_t fy) {
    const uint32_t gx = 128 - fx, gy = 128 - fy;
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const uint32_t l = ((c00 >> k) & 255) * gy + ((c10 >> k) & 255) * fy;
        const uint32_t r = ((c01 >> k) & 255) * gy + ((c11 >> k) & 255) * fy;
        out |= ((l * gx + r * fx) >> 14) << k;
    }
    return out;
}
}  // namespace

void stretchLinear(const SDL_Surface* src, const SDL_Rect& part, int outW, int outH, const SDL_Rect& win,
                   SDL_Surface* out) {
    if (!src || !out || part.w <= 0 || part.h <= 0 || outW <= 0 || outH <= 0) return;
    const StretchAxis ax(part.w, outW), ay(part.h, outH);
    std::vector<int> xi(size_t(std::max(0, win.w))), xf(xi.size());
    for (int x = 0; x < win.w; ++x) ax.at(win.x + x, xi[size_t(x)], xf[size_t(x)]);
    const auto* base = static_cast<const uint8_t*>(src->pixels) + part.y * src->pitch + part.x * 4;
    for (int y = 0; y < win.h; ++y) {
        int iy, fy;
        ay.at(win.y + y, iy, fy);
        const auto* r0 = reinterpret_cast<const uint32_t*>(base + iy * src->pitch);
        const auto* r1 = fy ? reinterpret_cast<const uint32_t*>(base + (iy + 1) * src->pitch) : r0;
        auto* o = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < win.w; ++x) {
            const int i = xi[size_t(x)], f = xf[size_t(x)];
            const int j = f ? i + 1 : i;
            o[x] = bilinear7(r0[i], r0[j], r1[i], r1[j], uint32_t(f), uint32_t(fy));
        }
    }
}

void blitCopy(SDL_Surface* dst, const Raster& raster, const SDL_Rect& sr, int dx, int dy, SDL_Color mod) {
    const SDL_Surface* src = raster.surface();
    if (!dst || !src || mod.a == 0) return;
    SDL_Rect part{0, 0, src->w, src->h};
    SDL_Rect s;
    if (!SDL_IntersectRect(&sr, &part, &s)) return;
    dx += s.x - sr.x, dy += s.y - sr.y;
    int w = s.w, h = s.h, sx = s.x, sy = s.y;
    if (!clipped(dst, dx, dy, w, h, sx, sy)) return;
    const bool plainColour = mod.r == 255 && mod.g == 255 && mod.b == 255;
    const bool copyOpaque = plainColour && mod.a == 255;
    const Raster::Spans* spans = raster.opaque() ? nullptr : raster.spansForDraw();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                           (sy + y) * src->pitch);
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx - sx;
        if (raster.opaque() && copyOpaque) {
            std::memcpy(out + sx, in + sx, size_t(w) * 4);
        } else if (!spans) {
            blendRun<true>(out + sx, in + sx, w, mod, plainColour);
        } else {
            // Neighbouring spans are blended as one run, across short gaps and short opaque spans (the
            // blend passes over transparent blocks and leaves opaque pixels as they are): an edge of
            // anti-aliased art is many short spans, each a call otherwise. Long opaque spans are copies.
            constexpr int kShortGap = 8, kLongOpaque = 16;
            int runX = 0, runEnd = 0;  // the run gathered so far: [runX, runEnd)
            // A row's spans run left to right: those left of the drawn columns are passed, and the
            // walk ends at the first one right of them.
            const Raster::Span* sp = spans->spans.data() + spans->rowStart[sy + y];
            const Raster::Span* const end = spans->spans.data() + spans->rowStart[sy + y + 1];
            while (sp != end && sp->x + sp->len <= sx) ++sp;
            for (; sp != end && sp->x < sx + w; ++sp) {
                int x0 = std::max(sp->x, sx), x1 = std::min(sp->x + sp->len, sx + w);
                if (sp->opaque && copyOpaque && x1 - x0 >= kLongOpaque) {
                    if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, mod, plainColour);
                    runX = runEnd = 0;
                    std::memcpy(out + x0, in + x0, size_t(x1 - x0) * 4);
                } else if (runEnd > runX && x0 - runEnd <= kShortGap) {
                    runEnd = x1;
                } else {
                    if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, mod, plainColour);
                    runX = x0, runEnd = x1;
                }
            }
            if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, mod, plainColour);
        }
    }
}

void fillBlend(SDL_Surface* dst, const SDL_Rect& rect, SDL_Color c) {
    if (!dst || c.a == 0) return;
    int dx = rect.x, dy = rect.y, w = rect.w, h = rect.h, sx = 0, sy = 0;
    if (w <= 0 || h <= 0 || !clipped(dst, dx, dy, w, h, sx, sy)) return;
    if (c.a == 255) {
        // Plain stores (SDL's fill streams past the cache, and the pictures drawn next read these
        // pixels back from memory).
        const uint32_t v = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        for (int y = 0; y < h; ++y)
            std::fill_n(
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx,
                w, v);
        return;
    }
    const uint32_t p = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    // Byte by byte in blocks of four pixels, in 16-bit arithmetic, so the compiler can work a block at
    // once: the source's share of each byte (B, G, R, A in memory) is the same for the whole rectangle.
    const uint16_t ia = uint16_t(255 - c.a);
    uint16_t share[16];
    const uint8_t bytes[4] = {c.b, c.g, c.r, 255};
    for (int k = 0; k < 16; ++k) share[k] = uint16_t(bytes[k & 3] * c.a + 128);
    for (int y = 0; y < h; ++y) {
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx;
        auto* b = reinterpret_cast<uint8_t*>(out);
        int x = 0;
        for (; x + 4 <= w; x += 4, b += 16) {
            for (int k = 0; k < 16; ++k) {
                uint16_t v = uint16_t(share[k] + b[k] * ia);
                b[k] = uint8_t((v + (v >> 8)) >> 8);
            }
        }
        for (; x < w; ++x) out[x] = over(out[x], p, c.a);
    }
}

}  // namespace engine
