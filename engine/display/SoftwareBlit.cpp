#include "engine/display/SoftwareBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/display/PixelOver.h"

namespace engine {

namespace {
inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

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

// The part sr of src (cut to the picture) drawn at (dx, dy), cut to dst's clip rectangle: its size and
// source corner; false when nothing of it shows.
bool clippedPart(const SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& sr, int& dx, int& dy, int& w,
                 int& h, int& sx, int& sy) {
    SDL_Rect part{0, 0, src->w, src->h};
    SDL_Rect s;
    if (!SDL_IntersectRect(&sr, &part, &s)) return false;
    dx += s.x - sr.x, dy += s.y - sr.y;
    w = s.w, h = s.h, sx = s.x, sy = s.y;
    return clipped(dst, dx, dy, w, h, sx, sy);
}
}  // namespace

namespace {
// Eight 16-bit lanes for the arithmetic (GCC and Clang vector extensions: SSE2 on x86, NEON on ARM).
typedef uint16_t U16x8 __attribute__((vector_size(16)));

inline U16x8 div255v(U16x8 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// x / 255 rounded to nearest, for x a sum of two products of bytes plus 128: the high half of x * 257
// (the same as (x + (x >> 8)) >> 8 for every x below 65536), one instruction where there is one.
inline U16x8 div255Rounded(U16x8 x) {
#if defined(__SSE2__)
    return (U16x8)_mm_mulhi_epu16((__m128i)x, _mm_set1_epi16(257));
#else
    return (x + (x >> 8)) >> 8;
#endif
}

// Source over destination for four pixels at once, rounding exactly as blend::over() does. Each 16-bit lane
// holds two bytes of a pixel (B and G, or R and A, in memory): the low bytes and the high bytes are
// worked apart, so nothing needs widening. modLow and modHigh are the colour change of those bytes
// (255 for alpha).
inline void blend4(uint32_t* out, const uint32_t* in, U16x8 modLow, U16x8 modHigh, uint16_t ma,
                   bool plainColour) {
    U16x8 s, d;
    std::memcpy(&s, in, 16);
    std::memcpy(&d, out, 16);
    U16x8 sLow = s & 0xFF, sHigh = s >> 8;
    U16x8 a = __builtin_shufflevector(sHigh, sHigh, 1, 1, 3, 3, 5, 5, 7, 7);
    if (ma != 255) a = div255v(a * ma);
    if (!plainColour) sLow = div255v(sLow * modLow), sHigh = div255v(sHigh * modHigh);
    const U16x8 alphaLane = {0, 255, 0, 255, 0, 255, 0, 255};
    sHigh |= alphaLane;
    const U16x8 ia = 255 - a;
    U16x8 low = sLow * a + (d & 0xFF) * ia + 128, high = sHigh * a + (d >> 8) * ia + 128;
    low = div255Rounded(low);
    high = div255Rounded(high);
    const U16x8 r = low | (high << 8);
    std::memcpy(out, &r, 16);
}

// One piece of a row: pixels that may be transparent, opaque or in between. Blocks of four are
// passed over when transparent and copied when opaque (and unchanged), where kLook; else every block
// is blended, which gives the same pixels: a run of a picture's recorded spans is mostly edge, where
// looking costs more than it saves (the outcome changes from block to block).
// A draw's colour change, in the forms the blends take it, made once per draw.
struct Mod {
    uint32_t r, g, b, a;
    bool plainColour, copyOpaque;
    U16x8 low, high;  // for blend4
    explicit Mod(SDL_Color c)
        : r(c.r),
          g(c.g),
          b(c.b),
          a(c.a),
          plainColour(c.r == 255 && c.g == 255 && c.b == 255),
          copyOpaque(plainColour && c.a == 255) {
        const uint16_t cb = c.b, cg = c.g, cr = c.r;
        low = U16x8{cb, cr, cb, cr, cb, cr, cb, cr};
        high = U16x8{cg, 255, cg, 255, cg, 255, cg, 255};
    }
};

template <bool kLook>
inline void blendRun(uint32_t* out, const uint32_t* in, int n, const Mod& m) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        if constexpr (kLook) {
            const uint32_t p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
            if (((p0 | p1 | p2 | p3) >> 24) == 0) continue;
            if (m.copyOpaque && ((p0 & p1 & p2 & p3) >> 24) == 255) {
                std::memcpy(out + x, in + x, 16);
                continue;
            }
        }
        blend4(out + x, in + x, m.low, m.high, uint16_t(m.a), m.plainColour);
    }
    for (; x < n; ++x) {
        uint32_t p = in[x];
        uint32_t a = p >> 24;
        if (a == 0) continue;
        if (a == 255 && m.copyOpaque) {
            out[x] = p;
            continue;
        }
        if (!m.plainColour)
            p = (div255(((p >> 16) & 255) * m.r) << 16) | (div255(((p >> 8) & 255) * m.g) << 8) |
                div255((p & 255) * m.b);
        if (m.a != 255) a = div255(a * m.a);
        if (a == 0) continue;
        out[x] = a == 255 ? (0xFF000000u | p) : blend::over(out[x], p, a);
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

// The stretch weighs each byte of the four neighbours vertically, c00 * gy + c10 * fy (at most
// 255 * 128, so 16 bits hold it), then across, l * gx + r * fx in 32 bits, rounded down once: >> 14.
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));
typedef uint8_t U8x4 __attribute__((vector_size(4)));

// Two pixels' bytes in 16-bit lanes, the first pixel's in lanes 0-3.
inline U16x8 stretchWiden(const uint32_t* two) {
    U8x8 b;
    std::memcpy(&b, two, 8);
    return __builtin_convertvector(b, U16x8);
}
inline U16x8 stretchWiden(uint32_t first, uint32_t second) {
    const uint32_t two[2] = {first, second};
    return stretchWiden(two);
}

// Four pixels' bytes (16 of them) in 16-bit lanes: the first two pixels', the last two's.
inline U16x8 stretchLow(U8x16 q) {
    return __builtin_convertvector(__builtin_shufflevector(q, q, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
}
inline U16x8 stretchHigh(U8x16 q) {
    return __builtin_convertvector(__builtin_shufflevector(q, q, 8, 9, 10, 11, 12, 13, 14, 15), U16x8);
}

// One output pixel from its left and right source columns weighed vertically (lanes 0-3 and 4-7) and
// its weights gx | fx << 16.
inline uint32_t stretchAcross(U16x8 lr, uint32_t w) {
    const U32x4 l = __builtin_convertvector(__builtin_shufflevector(lr, lr, 0, 1, 2, 3), U32x4);
    const U32x4 r = __builtin_convertvector(__builtin_shufflevector(lr, lr, 4, 5, 6, 7), U32x4);
    const U8x4 b = __builtin_convertvector((l * (w & 0xFFFF) + r * (w >> 16)) >> 14, U8x4);
    uint32_t p;
    std::memcpy(&p, &b, 4);
    return p;
}

// Four output pixels at once, as stretchAcross makes each.
inline void stretchAcross4(const U16x8 lr[4], const uint32_t w[4], uint32_t* out) {
#if defined(__SSE2__)
    // Each byte's l and r side by side, multiplied by gx and fx and added in one step.
    __m128i m[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i x = (__m128i)lr[k];
        const __m128i pairs = _mm_unpacklo_epi16(x, _mm_unpackhi_epi64(x, x));
        m[k] = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(int(w[k]))), 14);
    }
    const __m128i px = _mm_packus_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px);
#else
    for (int k = 0; k < 4; ++k) out[k] = stretchAcross(lr[k], w[k]);
#endif
}

// One output row whose source columns are weighed vertically once each (a stretch that is not much
// of a shrink): columns [c0, c1] of rows r0 and r1 (weights gy, fy) into v, then
// each output pixel from two of them. Columns transparent in both rows (all bytes 0) at either end
// give transparent output without arithmetic.
void stretchRowTwoPass(const uint32_t* r0, const uint32_t* r1, uint16_t gy, uint16_t fy, int c0, int c1,
                       const int* xi, const uint32_t* xw, int n, U16x8* v, uint32_t* o) {
    // Four pixels of both rows looked at in one step.
    auto clear4 = [&](int c) {
        uint64_t q[4];
        std::memcpy(q, r0 + c, 16);
        std::memcpy(q + 2, r1 + c, 16);
        return (q[0] | q[1] | q[2] | q[3]) == 0;
    };
    int lo = c0, hi = c1;
    while (lo + 3 <= hi && clear4(lo)) lo += 4;
    while (lo <= hi && (r0[lo] | r1[lo]) == 0) ++lo;
    if (lo > hi) {
        std::memset(o, 0, size_t(n) * 4);
        return;
    }
    while (hi - 3 >= lo && clear4(hi - 3)) hi -= 4;
    while ((r0[hi] | r1[hi]) == 0) --hi;
    // v holds two columns a lane vector; column c is its 16-bit lanes 4 * c onwards.
    auto* lanes = reinterpret_cast<uint16_t*>(v);
    auto weigh = [&](U16x8 top, U16x8 bottom) { return fy ? top * gy + bottom * fy : top << 7; };
    int c = lo;
    for (; c + 3 <= hi; c += 4) {
        U8x16 a, b;
        std::memcpy(&a, r0 + c, 16);
        std::memcpy(&b, r1 + c, 16);
        const U16x8 t0 = weigh(stretchLow(a), stretchLow(b)), t1 = weigh(stretchHigh(a), stretchHigh(b));
        std::memcpy(lanes + 4 * c, &t0, 16);
        std::memcpy(lanes + 4 * c + 8, &t1, 16);
    }
    for (; c < hi; c += 2) {
        const U16x8 t = weigh(stretchWiden(r0 + c), stretchWiden(r1 + c));
        std::memcpy(lanes + 4 * c, &t, 16);
    }
    if (c == hi) {
        // The last column alone; the one after it is transparent.
        const U16x8 t = stretchWiden(r0[c], 0) * gy + stretchWiden(r1[c], 0) * fy;
        std::memcpy(lanes + 4 * c, &t, 16);
    } else {
        std::memset(lanes + 4 * (hi + 1), 0, 8);
    }
    if (lo > c0) std::memset(lanes + 4 * (lo - 1), 0, 8);
    // Output pixels whose two columns both lie outside [lo, hi] are transparent.
    const int xa = int(std::lower_bound(xi, xi + n, lo - 1) - xi);
    const int xb = int(std::upper_bound(xi + xa, xi + n, hi) - xi);
    std::memset(o, 0, size_t(xa) * 4);
    std::memset(o + xb, 0, size_t(n - xb) * 4);
    auto pair = [&](int x) {
        U16x8 t;
        std::memcpy(&t, lanes + 4 * xi[x], 16);
        return t;
    };
    int x = xa;
    for (; x + 4 <= xb; x += 4) {
        const U16x8 lr[4] = {pair(x), pair(x + 1), pair(x + 2), pair(x + 3)};
        stretchAcross4(lr, xw + x, o + x);
    }
    for (; x < xb; ++x) o[x] = stretchAcross(pair(x), xw[x]);
}

// One output row of a shrink: each output pixel's four neighbours weighed where it is made.
void stretchRowEach(const uint32_t* r0, const uint32_t* r1, uint16_t gy, uint16_t fy, const int* xi,
                    const uint32_t* xw, int n, uint32_t* o) {
    auto pair = [&](int x) {
        const int i = xi[x], j = (xw[x] >> 16) ? i + 1 : i;
        return stretchWiden(r0[i], r0[j]) * gy + stretchWiden(r1[i], r1[j]) * fy;
    };
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const U16x8 lr[4] = {pair(x), pair(x + 1), pair(x + 2), pair(x + 3)};
        stretchAcross4(lr, xw + x, o + x);
    }
    for (; x < n; ++x) o[x] = stretchAcross(pair(x), xw[x]);
}
}  // namespace

void stretchLinear(const SDL_Surface* src, const SDL_Rect& part, int outW, int outH, const SDL_Rect& win,
                   SDL_Surface* out) {
    if (!src || !out || part.w <= 0 || part.h <= 0 || outW <= 0 || outH <= 0 || win.w <= 0 || win.h <= 0)
        return;
    const StretchAxis ax(part.w, outW), ay(part.h, outH);
    const int n = win.w;
    // Each output column's source pixel and weights gx | fx << 16.
    std::vector<int> xi(static_cast<size_t>(n));
    std::vector<uint32_t> xw(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) {
        int f;
        ax.at(win.x + x, xi[size_t(x)], f);
        xw[size_t(x)] = uint32_t(128 - f) | uint32_t(f) << 16;
    }
    const int c0 = xi[0], c1 = std::min(xi[size_t(n - 1)] + 1, part.w - 1);
    // Weighing every column in reach once pays while there are not many more of them than output pixels.
    const bool twoPass = c1 - c0 + 1 <= 2 * n;
    std::vector<U16x8> columns(twoPass ? size_t(c1 + 4) / 2 : 0);
    const auto* base = static_cast<const uint8_t*>(src->pixels) + part.y * src->pitch + part.x * 4;
    int lastY = -1, lastFy = -1;
    for (int y = 0; y < win.h; ++y) {
        int iy, fy;
        ay.at(win.y + y, iy, fy);
        auto* o = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        if (iy == lastY && fy == lastFy) {
            // The same source rows and weights as the row above: the same pixels.
            std::memcpy(o, reinterpret_cast<const uint8_t*>(o) - out->pitch, size_t(n) * 4);
            continue;
        }
        lastY = iy, lastFy = fy;
        const auto* r0 = reinterpret_cast<const uint32_t*>(base + iy * src->pitch);
        const auto* r1 = fy ? reinterpret_cast<const uint32_t*>(base + (iy + 1) * src->pitch) : r0;
        const auto gy = uint16_t(128 - fy), wy = uint16_t(fy);
        if (twoPass)
            stretchRowTwoPass(r0, r1, gy, wy, c0, c1, xi.data(), xw.data(), n, columns.data(), o);
        else
            stretchRowEach(r0, r1, gy, wy, xi.data(), xw.data(), n, o);
    }
}

int opaqueInterior(const SDL_Surface* src, SDL_Rect* out, int maxRects) {
    if (!src || src->w <= 0 || src->h <= 0 || maxRects <= 0) return 0;
    const int w = src->w, h = src->h;
    auto alphaAt = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                 y * src->pitch)[x] >>
               24;
    };
    // The middle row's longest opaque run, and its middle: the column every rectangle holds.
    const int my = h / 2;
    int best0 = 0, best1 = 0;
    for (int x = 0; x < w;) {
        if (alphaAt(x, my) != 255) {
            ++x;
            continue;
        }
        const int s = x;
        while (x < w && alphaAt(x, my) == 255) ++x;
        if (x - s > best1 - best0) best0 = s, best1 = x;
    }
    if (best1 == best0) return 0;
    const int cx = (best0 + best1) / 2;
    // Each row's opaque run through that column, for the rows around the middle that have one.
    std::vector<int> left(size_t(h), 0), right(size_t(h), 0);
    auto extent = [&](int y) {
        if (alphaAt(cx, y) != 255) return false;
        int l = cx, r = cx + 1;
        while (l > 0 && alphaAt(l - 1, y) == 255) --l;
        while (r < w && alphaAt(r, y) == 255) ++r;
        left[size_t(y)] = l, right[size_t(y)] = r;
        return true;
    };
    int top = my, bottom = my + 1;  // rows [top, bottom)
    extent(my);
    while (top > 0 && extent(top - 1)) --top;
    while (bottom < h && extent(bottom)) ++bottom;
    // The rows as wide as the middle one: the innermost rows of the steps.
    const int l0 = left[size_t(my)], r0 = right[size_t(my)];
    int coreTop = my, coreBottom = my + 1;
    while (coreTop > top && left[size_t(coreTop - 1)] <= l0 && right[size_t(coreTop - 1)] >= r0) --coreTop;
    while (coreBottom < bottom && left[size_t(coreBottom)] <= l0 && right[size_t(coreBottom)] >= r0)
        ++coreBottom;
    // Steps from all the rows (narrowest) to the core rows (widest), each as wide as its rows all are.
    int n = 0;
    for (int k = 0; k < maxRects; ++k) {
        const int y0 = maxRects == 1 ? coreTop : top + (coreTop - top) * k / (maxRects - 1);
        const int y1 = maxRects == 1 ? coreBottom : bottom - (bottom - coreBottom) * k / (maxRects - 1);
        int l = 0, r = w;
        for (int y = y0; y < y1; ++y) l = std::max(l, left[size_t(y)]), r = std::min(r, right[size_t(y)]);
        const SDL_Rect step{l, y0, r - l, y1 - y0};
        // One no wider than the step before lies inside it.
        if (n == 0 || step.x < out[n - 1].x || step.w > out[n - 1].w) out[n++] = step;
    }
    return n;
}

void stretchedWithin(int srcN, int outN, int lo, int hi, int& first, int& end) {
    first = end = 0;
    if (srcN <= 0 || outN <= 0 || lo >= hi) return;
    const StretchAxis axis(srcN, outN);
    // The first and the last source pixel an output pixel takes grow with it: each bound of the run
    // inside is the first output pixel past a threshold, found by halving.
    auto firstWhere = [&](int from, auto past) {
        int a = from, b = outN;
        while (a < b) {
            const int m = a + (b - a) / 2;
            int index, frac;
            axis.at(m, index, frac);
            if (past(index, frac))
                b = m;
            else
                a = m + 1;
        }
        return a;
    };
    first = firstWhere(0, [&](int index, int) { return index >= lo; });
    end = std::max(first,
                   firstWhere(first, [&](int index, int frac) { return (frac ? index + 1 : index) >= hi; }));
}

void blitCopy(SDL_Surface* dst, const Raster& raster, const SDL_Rect& sr, int dx, int dy, SDL_Color mod) {
    const SDL_Surface* src = raster.surface();
    if (!dst || !src || mod.a == 0) return;
    int w, h, sx, sy;
    if (!clippedPart(dst, src, sr, dx, dy, w, h, sx, sy)) return;
    const Mod m(mod);
    const bool copyOpaque = m.copyOpaque;
    const Raster::Spans* spans = raster.opaque() ? nullptr : raster.spansForDraw();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                           (sy + y) * src->pitch);
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx - sx;
        if (raster.opaque() && copyOpaque) {
            std::memcpy(out + sx, in + sx, size_t(w) * 4);
        } else if (!spans) {
            blendRun<true>(out + sx, in + sx, w, m);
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
                    if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, m);
                    runX = runEnd = 0;
                    std::memcpy(out + x0, in + x0, size_t(x1 - x0) * 4);
                } else if (runEnd > runX && x0 - runEnd <= kShortGap) {
                    runEnd = x1;
                } else {
                    if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, m);
                    runX = x0, runEnd = x1;
                }
            }
            if (runEnd > runX) blendRun<false>(out + runX, in + runX, runEnd - runX, m);
        }
    }
}

namespace {
// A colour of alpha 1..254 drawn over pixels, four at a time: each 16-bit lane holds two bytes of a
// pixel (B and G, or R and A, in memory), worked apart as the low and high byte. The colour's share
// of each byte (255 for alpha) with its rounding is the same for every pixel, so each byte becomes
// (share + byte * (255 - a)) / 255, as blend::over() rounds it.
struct Dim {
    U16x8 lowShare, highShare;
    uint16_t ia;
    explicit Dim(SDL_Color c) : ia(uint16_t(255 - c.a)) {
        const uint16_t b = uint16_t(c.b * c.a + 128), g = uint16_t(c.g * c.a + 128),
                       r = uint16_t(c.r * c.a + 128), a = uint16_t(255 * c.a + 128);
        lowShare = U16x8{b, r, b, r, b, r, b, r};
        highShare = U16x8{g, a, g, a, g, a, g, a};
    }
    // out[0..3] = in[0..3] dimmed (out may be in).
    void four(uint32_t* out, const uint32_t* in) const {
        U16x8 v;
        std::memcpy(&v, in, 16);
        U16x8 lo = lowShare + (v & 0xFF) * ia;
        U16x8 hi = highShare + (v >> 8) * ia;
        lo = div255Rounded(lo);
        hi = div255Rounded(hi);
        const U16x8 r = lo | (hi << 8);
        std::memcpy(out, &r, 16);
    }
};
}  // namespace

namespace {
// The w x h pixels of src from (sx, sy) with a colour of alpha 1..254 drawn over them, written to dst
// from (dx, dy) (src may be dst, at the same place).
void dimRows(SDL_Surface* dst, const SDL_Surface* src, int sx, int sy, int w, int h, int dx, int dy,
             SDL_Color c) {
    const uint32_t p = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    const Dim dim(c);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                           (sy + y) * src->pitch) +
                         sx;
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx;
        int x = 0;
        for (; x + 4 <= w; x += 4) dim.four(out + x, in + x);
        for (; x < w; ++x) out[x] = blend::over(in[x], p, c.a);
    }
}
}  // namespace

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
    dimRows(dst, dst, dx, dy, w, h, dx, dy, c);
}

void blitDimmed(SDL_Surface* dst, const Raster& raster, const SDL_Rect& sr, int dx, int dy, SDL_Color c) {
    const SDL_Surface* src = raster.surface();
    if (!dst || !src) return;
    int w, h, sx, sy;
    if (!clippedPart(dst, src, sr, dx, dy, w, h, sx, sy)) return;
    if (c.a == 0) {
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch + dx * 4,
                        static_cast<const uint8_t*>(src->pixels) + (sy + y) * src->pitch + sx * 4,
                        size_t(w) * 4);
        return;
    }
    if (c.a == 255) {
        fillBlend(dst, SDL_Rect{dx, dy, w, h}, c);
        return;
    }
    dimRows(dst, src, sx, sy, w, h, dx, dy, c);
}

}  // namespace engine
