// The turned (rotated, scaled) picture draw of the software target: every target pixel is mapped back
// into the source, its four neighbours weighted bilinearly and the result drawn source over target.
// Four target pixels are worked at once in vector lanes where their neighbourhoods all lie inside the
// source; the few pixels whose neighbourhood reaches past the source's edge take the one-pixel form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/display/PixelOver.h"
#include "engine/display/SoftwareBlit.h"

namespace engine {

namespace {
// Four pixels (or four 32-bit values) at once; sixteen bytes of four pixels, and the same widened to
// 16-bit lanes for blending (GCC and Clang vector extensions: SSE2 on x86, NEON on ARM).
typedef uint32_t TurnU32 __attribute__((vector_size(16)));
typedef int32_t TurnI32 __attribute__((vector_size(16)));
typedef float TurnF32 __attribute__((vector_size(16)));
typedef uint8_t TurnU8 __attribute__((vector_size(16)));
typedef uint16_t TurnU16 __attribute__((vector_size(32)));
typedef uint64_t TurnU64 __attribute__((vector_size(16)));

// Red and blue of a pixel in the two halves of a 64-bit word, so one multiply weights both: each half
// holds a sum of four products of at most 255 × 255 × 65536, which fits its 32 bits.
inline uint64_t redBlue(uint32_t p) { return (uint64_t(p & 0x00FF0000u) << 16) | (p & 0xFFu); }

// The colour change of a draw: each channel's factor + 1 (of 256).
struct TurnMod {
    uint32_t r, g, b, a;
    bool plainColour;
};

// One target pixel from the source's four neighbours around it (p00 its own, p10 the next column, p01
// the next row) at fractions fu, fv (of 256) towards the next column and row: bilinear, colour
// weighted by alpha so transparent neighbours do not darken the edge, then colour and alpha multiplied
// by the change and drawn source over d. Returns d where nothing of the picture shows.
inline uint32_t turnedPixel(uint32_t d, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fu,
                            uint32_t fv, const TurnMod& mod) {
    uint32_t r, g, b, A8;
    if (p00 == p10 && p00 == p01 && p00 == p11) {
        // One colour all round: the weights do not matter.
        A8 = p00 >> 24;
        r = (p00 >> 16) & 255, g = (p00 >> 8) & 255, b = p00 & 255;
    } else {
        const uint32_t gv = 256 - fv;
        const uint32_t w10 = fu * gv, w00 = (gv << 8) - w10, w11 = fu * fv, w01 = (fv << 8) - w11;
        if ((p00 & p10 & p01 & p11) >> 24 == 255) {
            // Inside opaque art the alpha weights are the plain weights (they sum to 1 << 16): the
            // quotient below without dividing.
            const uint64_t rb =
                redBlue(p00) * w00 + redBlue(p10) * w10 + redBlue(p01) * w01 + redBlue(p11) * w11;
            const uint32_t gs = ((p00 >> 8) & 255) * w00 + ((p10 >> 8) & 255) * w10 +
                                ((p01 >> 8) & 255) * w01 + ((p11 >> 8) & 255) * w11;
            A8 = 255;
            r = uint32_t(rb >> 48), g = gs >> 16, b = (uint32_t(rb) >> 16) & 255;
        } else {
            const uint32_t a00 = (p00 >> 24) * w00, a10 = (p10 >> 24) * w10, a01 = (p01 >> 24) * w01,
                           a11 = (p11 >> 24) * w11;
            const uint32_t A = a00 + a10 + a01 + a11;  // alpha << 16
            if (A < 32768) return d;
            A8 = A >> 16;
            const uint64_t rb =
                redBlue(p00) * a00 + redBlue(p10) * a10 + redBlue(p01) * a01 + redBlue(p11) * a11;
            const uint32_t gs = ((p00 >> 8) & 255) * a00 + ((p10 >> 8) & 255) * a10 +
                                ((p01 >> 8) & 255) * a01 + ((p11 >> 8) & 255) * a11;
            // c / A rounded down, through one reciprocal for the three channels: the quotients of these
            // integers are whole or at least 1 / A (> 2^-24) below the next whole number, far more than
            // the doubles' error, so the small lift makes the truncation exact.
            const double rA = 1.0 / double(A);
            r = uint32_t(double(rb >> 32) * rA + 1e-9);
            g = uint32_t(double(gs) * rA + 1e-9);
            b = uint32_t(double(uint32_t(rb)) * rA + 1e-9);
        }
    }
    const uint32_t a = (A8 * mod.a) >> 8;
    if (a == 0) return d;
    if (!mod.plainColour) r = (r * mod.r) >> 8, g = (g * mod.g) >> 8, b = (b * mod.b) >> 8;
    const uint32_t rgb = (r << 16) | (g << 8) | b;
    return a == 255 ? 0xFF000000u | rgb : blend::over(d, rgb, a);
}

// The lanes of a comparison as a bit each (lane i at bit i).
inline unsigned laneBits(TurnI32 m) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(m))));
#else
    return unsigned(m[0] & 1) | unsigned(m[1] & 2) | unsigned(m[2] & 4) | unsigned(m[3] & 8);
#endif
}

// What the draw of four neighbouring target pixels needs beyond their positions.
struct TurnQuad {
    const uint8_t* src;
    int pitch;
    int64_t du, dv;  // source step of one target pixel, 16.16
    TurnMod mod;
    TurnU16 modv;     // the colour factors in B, G, R lanes (256 in the alpha lanes)
    bool copyOpaque;  // the draw changes neither colour nor alpha
};

// Four target pixels at out, the first at source position u, v (16.16), all with their four
// neighbours inside the source, pixel for pixel as turnedPixel() draws them. A neighbourhood of one
// colour is that colour; the weighted sums of an opaque one are whole numbers below 2^24, exact in
// floats, and its quotient is a shift; any other is divided by its alpha sum exactly (see below).
__attribute__((always_inline)) inline void drawTurnedQuad(uint32_t* out, int64_t u, int64_t v,
                                                          const TurnQuad& q) {
    // Each neighbour pair of a row in one 64-bit load; the pairs of four pixels then split into the
    // left and right neighbours' lanes.
    auto pairs = [&](int64_t ua, int64_t va, int64_t ub, int64_t vb, int below) {
        uint64_t ka, kb;
        std::memcpy(&ka, q.src + ((va >> 16) + below) * q.pitch + (ua >> 16) * 4, 8);
        std::memcpy(&kb, q.src + ((vb >> 16) + below) * q.pitch + (ub >> 16) * 4, 8);
        return TurnU32(TurnU64{ka, kb});
    };
    const int64_t u1 = u + q.du, u2 = u1 + q.du, u3 = u2 + q.du, v1 = v + q.dv, v2 = v1 + q.dv,
                  v3 = v2 + q.dv;
    const TurnU32 t01 = pairs(u, v, u1, v1, 0), t23 = pairs(u2, v2, u3, v3, 0);
    const TurnU32 b01 = pairs(u, v, u1, v1, 1), b23 = pairs(u2, v2, u3, v3, 1);
    const TurnU32 p00 = __builtin_shufflevector(t01, t23, 0, 2, 4, 6);
    const TurnU32 p10 = __builtin_shufflevector(t01, t23, 1, 3, 5, 7);
    const TurnU32 p01 = __builtin_shufflevector(b01, b23, 0, 2, 4, 6);
    const TurnU32 p11 = __builtin_shufflevector(b01, b23, 1, 3, 5, 7);
    const TurnU32 anyv = (p00 | p10 | p01 | p11) >> 24;
    const TurnI32 empty = TurnI32(anyv == 0);
    if (laneBits(empty) == 15u) return;  // nothing of the picture under any of the four
    const TurnI32 one = TurnI32(p00 == p10) & TurnI32(p00 == p01) & TurnI32(p00 == p11);
    const TurnI32 opaque = TurnI32(((p00 & p10 & p01 & p11) >> 24) == 255);
    // Colour and alpha of each lane: a neighbourhood of one colour is that colour; an opaque one is
    // weighted; any other is weighted by alpha too (empty lanes end with alpha 0, which leaves the
    // target as it is).
    TurnU32 col = p00 & TurnU32(one & ~empty);
    const TurnI32 blended = opaque & ~one, mixed = ~(one | opaque | empty);
    if (laneBits(blended | mixed)) {
        const TurnI32 uq = {int32_t(u), int32_t(u1), int32_t(u2), int32_t(u3)};
        const TurnI32 vq = {int32_t(v), int32_t(v1), int32_t(v2), int32_t(v3)};
        const TurnF32 ffu = __builtin_convertvector((uq >> 8) & 255, TurnF32);
        const TurnF32 ffv = __builtin_convertvector((vq >> 8) & 255, TurnF32);
        const TurnF32 gv = 256.0f - ffv;
        const TurnF32 w10 = ffu * gv, w00 = gv * 256.0f - w10, w11 = ffu * ffv, w01 = ffv * 256.0f - w11;
        auto chan = [](TurnU32 p, int shift) {
            return __builtin_convertvector(TurnI32((p >> shift) & 255), TurnF32);
        };
        if (laneBits(blended)) {
            auto channel = [&](int shift) {
                const TurnF32 sum = chan(p00, shift) * w00 + chan(p10, shift) * w10 + chan(p01, shift) * w01 +
                                    chan(p11, shift) * w11;
                return TurnU32(__builtin_convertvector(sum * (1.0f / 65536.0f), TurnI32));
            };
            const TurnU32 c = 0xFF000000u | (channel(16) << 16) | (channel(8) << 8) | channel(0);
            col = (col & ~TurnU32(blended)) | (c & TurnU32(blended));
        }
        if (laneBits(mixed)) {
            // The alpha weights and their sum A (whole numbers below 2^24, exact in floats), each cut
            // into 12-bit halves so the channel sums below are exact too.
            const TurnF32 a00 = chan(p00, 24) * w00, a10 = chan(p10, 24) * w10, a01 = chan(p01, 24) * w01,
                          a11 = chan(p11, 24) * w11;
            const TurnF32 A = a00 + a10 + a01 + a11;
            auto high = [](TurnF32 x) {
                return __builtin_convertvector(__builtin_convertvector(x * (1.0f / 4096.0f), TurnI32),
                                               TurnF32);
            };
            const TurnF32 h00 = high(a00), h10 = high(a10), h01 = high(a01), h11 = high(a11), hA = high(A);
            const TurnF32 l00 = a00 - h00 * 4096.0f, l10 = a10 - h10 * 4096.0f, l01 = a01 - h01 * 4096.0f,
                          l11 = a11 - h11 * 4096.0f, lA = A - hA * 4096.0f;
            const TurnF32 rA = 1.0f / (A + TurnF32(TurnI32(A == 0.0f) & TurnI32(TurnF32{1, 1, 1, 1})));
            // The weighted channel c over A rounded down: a float quotient within one of it, then put
            // right by the exact remainder c - q A (in halves, each exact).
            auto quotient = [&](int shift) {
                const TurnF32 c00 = chan(p00, shift), c10 = chan(p10, shift), c01 = chan(p01, shift),
                              c11 = chan(p11, shift);
                const TurnF32 ch = c00 * h00 + c10 * h10 + c01 * h01 + c11 * h11;
                const TurnF32 cl = c00 * l00 + c10 * l10 + c01 * l01 + c11 * l11;
                const TurnF32 q0 = __builtin_convertvector(
                    __builtin_convertvector((ch * 4096.0f + cl) * rA, TurnI32), TurnF32);
                const TurnF32 r = (ch - q0 * hA) * 4096.0f + (cl - q0 * lA);
                return TurnU32(__builtin_convertvector(q0, TurnI32) - TurnI32(r >= A) + TurnI32(r < 0.0f));
            };
            const TurnU32 alpha = TurnU32(__builtin_convertvector(A * (1.0f / 65536.0f), TurnI32));
            const TurnU32 c = (alpha << 24) | (quotient(16) << 16) | (quotient(8) << 8) | quotient(0);
            col = (col & ~TurnU32(mixed)) | (c & TurnU32(mixed));
        }
    }
    if (q.copyOpaque && laneBits(TurnI32((col >> 24) == 255u)) == 15u) {
        std::memcpy(out, &col, 16);  // four opaque pixels, unchanged by the draw: the blend would copy them
        return;
    }
    TurnU8 cb, db;
    std::memcpy(&cb, &col, 16);
    std::memcpy(&db, out, 16);
    TurnU16 s = __builtin_convertvector(cb, TurnU16), d = __builtin_convertvector(db, TurnU16);
    TurnU16 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    a = (a * uint16_t(q.mod.a)) >> 8;
    const TurnU16 alphaLane = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    if (!q.mod.plainColour) s = (s * q.modv) >> 8;
    s |= alphaLane;
    // Exactly the one-pixel blend: alpha 0 leaves the target, 255 replaces it.
    TurnU16 o = s * a + d * (TurnU16(255 - a)) + 128;
    o = (o + (o >> 8)) >> 8;
    const TurnU8 ob = __builtin_convertvector(o, TurnU8);
    std::memcpy(out, &ob, 16);
}

// Target pixels [x, e) of a row, the first at source position u, v (16.16), all with their four
// neighbours inside the source.
__attribute__((noinline)) void drawTurnedRun(uint32_t* row, int x, int e, int64_t u, int64_t v,
                                             const TurnQuad& q) {
    for (; x + 4 <= e; x += 4, u += 4 * q.du, v += 4 * q.dv) drawTurnedQuad(row + x, u, v, q);
    for (; x < e; ++x, u += q.du, v += q.dv) {
        const auto* r0 = reinterpret_cast<const uint32_t*>(q.src + (v >> 16) * q.pitch) + (u >> 16);
        const auto* r1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(r0) + q.pitch);
        const uint32_t p00 = r0[0], p10 = r0[1], p01 = r1[0], p11 = r1[1];
        if (((p00 | p10 | p01 | p11) >> 24) == 0) continue;
        row[x] = turnedPixel(row[x], p00, p10, p01, p11, uint32_t((u >> 8) & 255), uint32_t((v >> 8) & 255),
                             q.mod);
    }
}

}  // namespace

void blitTransformed(SDL_Surface* dst, const Raster& raster, const SDL_Rect& sr, const Matrix& m,
                     SDL_Color mod) {
    const SDL_Surface* src = raster.surface();
    if (!dst || !src || sr.w <= 0 || sr.h <= 0) return;
    Rect box = m.applyRect({double(sr.x), double(sr.y), double(sr.w), double(sr.h)});
    SDL_Rect clip;
    SDL_GetClipRect(dst, &clip);
    int x0 = std::max(clip.x, int(std::floor(box.x))), y0 = std::max(clip.y, int(std::floor(box.y)));
    int x1 = std::min(clip.x + clip.w, int(std::ceil(box.right()))),
        y1 = std::min(clip.y + clip.h, int(std::ceil(box.bottom())));
    if (x0 >= x1 || y0 >= y1) return;
    Matrix inv = m.inverted();
    const auto* sp = static_cast<const uint8_t*>(src->pixels);
    const int spitch = src->pitch;
    const double sx0 = sr.x, sy0 = sr.y, sx1 = sr.x + sr.w - 1, sy1 = sr.y + sr.h - 1;
    const TurnMod tm{mod.r + 1u, mod.g + 1u, mod.b + 1u, mod.a + 1u,
                     mod.r == 255 && mod.g == 255 && mod.b == 255};
    const int maxU = int(sx1), maxV = int(sy1);
    const int64_t umin = int64_t(sx0) << 16, umax = int64_t(sx1) << 16;
    const int64_t vmin = int64_t(sy0) << 16, vmax = int64_t(sy1) << 16;
    // Below these a position has its next column and row inside the part.
    const int64_t uInner = int64_t(maxU) << 16, vInner = int64_t(maxV) << 16;
    const int64_t du16 = std::llround(inv.a * 65536.0), dv16 = std::llround(inv.b * 65536.0);
    const TurnQuad quad{sp,
                        spitch,
                        du16,
                        dv16,
                        tm,
                        {uint16_t(tm.b), uint16_t(tm.g), uint16_t(tm.r), 256, uint16_t(tm.b), uint16_t(tm.g),
                         uint16_t(tm.r), 256, uint16_t(tm.b), uint16_t(tm.g), uint16_t(tm.r), 256,
                         uint16_t(tm.b), uint16_t(tm.g), uint16_t(tm.r), 256},
                        tm.plainColour && mod.a == 255};
    // Runs of a row whose source pixels lie in empty blocks are passed over whole.
    const Raster::Spans* spans = raster.opaque() ? nullptr : raster.spansForDraw();
    // Runs of target pixels checked at once for empty blocks: as many as stay within a block's
    // reach along each axis (none when a step is that long).
    const int64_t reach = std::max(std::abs(du16), std::abs(dv16));
    const int kRun =
        int(std::min<int64_t>(8, reach > 0 ? (int64_t(Raster::Spans::kBlock) << 16) / reach : 8));
    if (kRun < 2) spans = nullptr;
    const int64_t duRun = kRun * du16, dvRun = kRun * dv16, duLast = (kRun - 1) * du16,
                  dvLast = (kRun - 1) * dv16;
    // Whether the target pixels from source position (ua, va) to (ue, ve) (16.16, inside the source)
    // sample empty blocks only, where they reach less than a block along each axis: they then lie
    // within the 2 × 2 blocks of their two ends.
    const uint8_t* blocks = spans ? spans->blocks.data() : nullptr;
    const size_t blockCols = spans ? size_t(spans->blockCols) : 0;
    auto emptyBlocks = [blocks, blockCols](int64_t ua, int64_t va, int64_t ue, int64_t ve) {
        constexpr int sh = 16 + Raster::Spans::kBlockShift;
        const uint8_t* r0 = blocks + size_t(va >> sh) * blockCols;
        const uint8_t* r1 = blocks + size_t(ve >> sh) * blockCols;
        const size_t b0 = size_t(ua >> sh), b1 = size_t(ue >> sh);
        return (r0[b0] | r0[b1] | r1[b0] | r1[b1]) == 0;
    };
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
        // Source position of the pixel centre, stepped along the row; only the span of the row that
        // maps inside the source is walked.
        double ub = inv.a * 0.5 + inv.c * (y + 0.5) + inv.tx - 0.5;
        double vb = inv.b * 0.5 + inv.d * (y + 0.5) + inv.ty - 0.5;
        double lo = x0, hi = x1 - 1;
        auto limit = [&](double base, double step, double mn, double mx) {
            if (std::fabs(step) < 1e-12) {
                if (base < mn || base > mx) hi = lo - 1;
                return;
            }
            double a = (mn - base) / step, b = (mx - base) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, std::ceil(a));
            hi = std::min(hi, std::floor(b));
        };
        limit(ub, inv.a, sx0 - 0.5, sx1 + 0.5);
        limit(vb, inv.b, sy0 - 0.5, sy1 + 0.5);
        if (lo > hi) continue;
        const int xs = int(lo), xe = int(hi) + 1;
        // Source positions in 16.16 fixed point counted from the row's start (whole steps, so the same
        // as multiplying out): a pixel comes out the same whatever part of the row is drawn.
        int64_t uf = std::llround(ub * 65536.0) + du16 * xs, vf = std::llround(vb * 65536.0) + dv16 * xs;
        auto draw = [&](int x, int64_t u, int64_t v) {
            const int64_t uc = std::clamp(u, umin, umax), vc = std::clamp(v, vmin, vmax);
            const int iu = int(uc >> 16), iv = int(vc >> 16);
            const int du = iu < maxU ? 1 : 0;
            const uint32_t* r0 = reinterpret_cast<const uint32_t*>(sp + iv * spitch) + iu;
            const uint32_t* r1 =
                iv < maxV ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(r0) + spitch)
                          : r0;
            const uint32_t p00 = r0[0], p10 = r0[du], p01 = r1[0], p11 = r1[du];
            if (((p00 | p10 | p01 | p11) >> 24) == 0) return;  // nothing of the picture here
            row[x] = turnedPixel(row[x], p00, p10, p01, p11, uint32_t((uc >> 8) & 255),
                                 uint32_t((vc >> 8) & 255), tm);
        };
        // Where the four neighbours lie inside the part (no clamping), the same pixel costs less. Both
        // positions step linearly, so those pixels are one piece of the row, found from its ends.
        auto inside = [&](int64_t u, int64_t v) {
            return u >= umin && u < uInner && v >= vmin && v < vInner;
        };
        int x = xs;
        for (; x < xe && !inside(uf, vf); ++x, uf += du16, vf += dv16) draw(x, uf, vf);
        int xb = xe;
        while (xb > x && !inside(uf + du16 * (xb - 1 - x), vf + dv16 * (xb - 1 - x))) --xb;
        if (!spans) {
            drawTurnedRun(row, x, xb, uf, vf, quad);
        } else {
            // Neighbouring runs that are not empty are drawn as one piece.
            int from = x;
            int64_t uFrom = uf, vFrom = vf, u = uf, v = vf;
            int r = x;
            for (; r + kRun <= xb; r += kRun, u += duRun, v += dvRun) {
                if (!emptyBlocks(u, v, u + duLast, v + dvLast)) continue;
                if (r > from) drawTurnedRun(row, from, r, uFrom, vFrom, quad);
                from = r + kRun, uFrom = u + duRun, vFrom = v + dvRun;
            }
            if (r < xb && emptyBlocks(u, v, u + du16 * (xb - 1 - r), v + dv16 * (xb - 1 - r))) {
                if (r > from) drawTurnedRun(row, from, r, uFrom, vFrom, quad);
                from = xb;
            }
            if (xb > from) drawTurnedRun(row, from, xb, uFrom, vFrom, quad);
        }
        uf += (xb - x) * du16, vf += (xb - x) * dv16, x = xb;
        for (; x < xe; ++x, uf += du16, vf += dv16) draw(x, uf, vf);
    }
}

}  // namespace engine
