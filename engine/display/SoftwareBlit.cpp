#include "engine/display/SoftwareBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

void blitTransformed(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& sr, const Matrix& m, SDL_Color mod) {
    if (!dst || !src || sr.w <= 0 || sr.h <= 0) return;
    Rect box = m.applyRect({double(sr.x), double(sr.y), double(sr.w), double(sr.h)});
    SDL_Rect clip;
    SDL_GetClipRect(dst, &clip);
    int x0 = std::max(clip.x, int(std::floor(box.x))), y0 = std::max(clip.y, int(std::floor(box.y)));
    int x1 = std::min(clip.x + clip.w, int(std::ceil(box.right()))), y1 = std::min(clip.y + clip.h, int(std::ceil(box.bottom())));
    if (x0 >= x1 || y0 >= y1) return;
    Matrix inv = m.inverted();
    const auto* sp = static_cast<const uint8_t*>(src->pixels);
    const int spitch = src->pitch;
    const double sx0 = sr.x, sy0 = sr.y, sx1 = sr.x + sr.w - 1, sy1 = sr.y + sr.h - 1;
    const uint32_t mr = mod.r + 1u, mg = mod.g + 1u, mb = mod.b + 1u, ma = mod.a + 1u;
    const int maxU = int(sx1), maxV = int(sy1);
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
        int xs = int(lo), xe = int(hi) + 1;
        double u = ub + inv.a * xs, v = vb + inv.b * xs;
        for (int x = xs; x < xe; ++x, u += inv.a, v += inv.b) {
            double cu = u < sx0 ? sx0 : (u > sx1 ? sx1 : u);
            double cv = v < sy0 ? sy0 : (v > sy1 ? sy1 : v);
            int iu = int(cu), iv = int(cv);
            int du = iu < maxU ? 1 : 0;
            const uint32_t* r0 = reinterpret_cast<const uint32_t*>(sp + iv * spitch) + iu;
            const uint32_t* r1 = iv < maxV ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(r0) + spitch) : r0;
            uint32_t fu = uint32_t((cu - iu) * 256.0), fv = uint32_t((cv - iv) * 256.0);
            uint32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
            uint32_t p00 = r0[0], p10 = r0[du], p01 = r1[0], p11 = r1[du];
            // Colour weighted by alpha, so transparent neighbours do not darken the edge.
            uint32_t a00 = (p00 >> 24) * w00, a10 = (p10 >> 24) * w10, a01 = (p01 >> 24) * w01, a11 = (p11 >> 24) * w11;
            uint32_t A = a00 + a10 + a01 + a11;  // alpha << 16
            if (A < 32768) continue;
            uint32_t A8 = A >> 16;
            auto ch = [&](int shift) {
                uint64_t c = uint64_t((p00 >> shift) & 255) * a00 + uint64_t((p10 >> shift) & 255) * a10 +
                             uint64_t((p01 >> shift) & 255) * a01 + uint64_t((p11 >> shift) & 255) * a11;
                return uint32_t(c / A);
            };
            uint32_t r, g, b;
            if (p00 == p10 && p00 == p01 && p00 == p11) {
                r = (p00 >> 16) & 255, g = (p00 >> 8) & 255, b = p00 & 255;
            } else {
                r = ch(16), g = ch(8), b = ch(0);
            }
            uint32_t a = (A8 * ma) >> 8;
            if (a == 0) continue;
            r = (r * mr) >> 8, g = (g * mg) >> 8, b = (b * mb) >> 8;
            uint32_t d = row[x];
            uint32_t da = d >> 24, inv_a = 255 - a;
            auto div255 = [](uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
            uint32_t outA = a + div255(da * inv_a);
            uint32_t outR = div255(r * a + ((d >> 16) & 255) * inv_a);
            uint32_t outG = div255(g * a + ((d >> 8) & 255) * inv_a);
            uint32_t outB = div255(b * a + (d & 255) * inv_a);
            row[x] = (std::min(outA, 255u) << 24) | (outR << 16) | (outG << 8) | outB;
        }
    }
}

}  // namespace engine
