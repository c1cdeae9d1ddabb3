#include "engine/display/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/Run.h"
#include "engine/display/SoftwareBlit.h"

namespace engine {

namespace {

// Halo pictures for glow filters, made once per source picture content and glow look.
struct GlowKey {
    uint64_t uid, version;
    unsigned color;
    int blur;
    int strength100;
    bool operator<(const GlowKey& o) const {
        return std::tie(uid, version, color, blur, strength100) <
               std::tie(o.uid, o.version, o.color, o.blur, o.strength100);
    }
};

struct Halo {
    std::weak_ptr<const Raster> source;
    RasterPtr halo;
};
struct GlowCache {
    std::map<GlowKey, Halo> map;
};
std::map<GlowKey, Halo>& glowCache() { return run().state<GlowCache>().map; }

void boxBlurAlpha(std::vector<float>& a, int w, int h, int radius) {
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += a[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = sum / (2 * radius + 1);
                sum += a[y * w + std::min(x + radius + 1, w - 1)] - a[y * w + std::max(x - radius, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = sum / (2 * radius + 1);
                sum += tmp[std::min(y + radius + 1, h - 1) * w + x] - tmp[std::max(y - radius, 0) * w + x];
            }
        }
    }
}

RasterPtr glowFor(const Raster& src, const GlowFilter& g, int blur) {
    GlowKey key{src.uid(), src.version(), g.color, blur, int(g.strength * 100)};
    auto& cache = glowCache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.halo;
    if (cache.size() > 256) {
        for (auto i = cache.begin(); i != cache.end();) {
            i = i->second.source.expired() ? cache.erase(i) : std::next(i);
        }
    }
    int w = src.width() + 2 * blur, h = src.height() + 2 * blur;
    std::vector<float> a(size_t(w) * h, 0.f);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            a[(y + blur) * w + x + blur] = float(src.pixel(x, y) >> 24) / 255.f;
    if (blur > 0) boxBlurAlpha(a, w, h, std::max(1, blur / 2));
    auto out = Raster::create(w, h);
    if (!out) return nullptr;
    auto* px = static_cast<uint32_t*>(out->surface()->pixels);
    int pitch = out->surface()->pitch / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = std::min(1.f, a[y * w + x] * float(g.strength));
            px[y * pitch + x] = (uint32_t(v * 255.f) << 24) | (g.color & 0xFFFFFF);
        }
    out->touch();
    cache[key] = {src.weak_from_this(), out};
    return out;
}

// The parts cut into bands of whole rows, band by band from the top: every draw of a band works on
// pixels that stay in the processor's cache between draws (a whole screen does not fit), where drawing
// the parts whole would take each draw's pixels from memory again. A band of 96 rows of a 1280-pixel
// screen is 480 KB, about a core's second-level cache; narrower bands cut more draws into more calls.
// Pieces of one band keep their order.
std::vector<SDL_Rect> inBands(const std::vector<SDL_Rect>& parts) {
    constexpr int kBand = 96;
    std::vector<SDL_Rect> out;
    for (const SDL_Rect& p : parts)
        for (int y = p.y; y < p.y + p.h;) {
            const int end = std::min(p.y + p.h, (y / kBand + 1) * kBand);
            out.push_back({p.x, y, p.w, end - y});
            y = end;
        }
    std::stable_sort(out.begin(), out.end(),
                     [](const SDL_Rect& a, const SDL_Rect& b) { return a.y / kBand < b.y / kBand; });
    return out;
}

SDL_Color modColor(const ColorTransform& ct) {
    auto c = [](double v) { return Uint8(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return {c(ct.redMultiplier), c(ct.greenMultiplier), c(ct.blueMultiplier), c(ct.alphaMultiplier)};
}

}  // namespace

double RenderContext::rasterScale(const Matrix& world) {
    return std::max(world.scaleXLen(), world.scaleYLen());
}

void RenderContext::drawRaster(const Raster& raster, const Rect& dst, const Matrix& world,
                               const ColorTransform& ct, const SDL_Rect* src) {
    if (ct.alphaMultiplier <= 0.002) return;
    const Raster* r = &raster;
    RasterPtr halo;
    Rect d = dst;
    SDL_Rect full{0, 0, raster.width(), raster.height()};
    SDL_Rect s = src ? *src : full;
    ColorTransform useCt = ct;
    if (glowPass) {
        double px = rasterScale(world) * (dst.width / std::max(1, s.w));
        int blur = int(std::ceil(std::max(glowPass->blurX, glowPass->blurY) * std::max(0.25, px)));
        halo = glowFor(raster, *glowPass, blur);
        if (!halo) return;
        r = halo.get();
        double ux = dst.width / s.w, uy = dst.height / s.h;
        d = {dst.x - blur * ux, dst.y - blur * uy, dst.width + 2 * blur * ux, dst.height + 2 * blur * uy};
        s = {src ? src->x : 0, src ? src->y : 0, s.w + 2 * blur, s.h + 2 * blur};
        useCt = ColorTransform{};
        useCt.alphaMultiplier = ct.alphaMultiplier * glowPass->alpha;
    }
    // With a frame memory the picture is marked drawn once the frame knows it shows.
    if (!memory || !softwareTarget) raster.markDrawn(cache.frame());
    SDL_Color col = modColor(useCt);
    const bool axisAligned = world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0;
    Point p0 = world.apply({d.x, d.y}), p2 = world.apply({d.right(), d.bottom()});
    if (softwareTarget) {
        // Drawn straight into the picture, without a texture: the picture's pixels live once.
        SDL_Rect bounds{0, 0, r->width(), r->height()}, part;
        if (!SDL_IntersectRect(&s, &bounds, &part)) return;
        DrawCommand c;
        c.raster = r == &raster ? raster.shared_from_this() : halo;
        c.shows = raster.shared_from_this();
        c.uid = r->uid(), c.version = r->version(), c.col = col;
        const SDL_Rect screen{0, 0, softwareTarget->w, softwareTarget->h};
        // Whole-pixel destinations only where they fit plain integers; beyond, the general path
        // (which walks only the target's pixels) takes it.
        const bool sane =
            std::fabs(p0.x) < 1e7 && std::fabs(p0.y) < 1e7 && std::fabs(p2.x) < 1e7 && std::fabs(p2.y) < 1e7;
        if (axisAligned && sane) {
            // The destination in whole pixels as SDL's software renderer takes it (truncated).
            SDL_FRect fd{float(p0.x), float(p0.y), float(p2.x - p0.x), float(p2.y - p0.y)};
            SDL_Rect di{int(fd.x), int(fd.y), int(fd.w), int(fd.h)};
            if (di.w <= 0 || di.h <= 0) return;
            if (!SDL_IntersectRect(&di, &screen, &c.bounds)) return;
            c.kind = DrawCommand::Kind::Copy;
            c.part = part, c.dst = di;
            c.covers = r->opaque() && col.a == 255;
            resolveClear(c.covers && coversTarget(di));
            submit(std::move(c));
            return;
        }
        Matrix fromPixels = world * Matrix::translate(d.x, d.y) *
                            Matrix::scale(d.width / s.w, d.height / s.h) * Matrix::translate(-s.x, -s.y);
        Rect box = fromPixels.applyRect({double(s.x), double(s.y), double(s.w), double(s.h)});
        SDL_Rect bb{int(std::max(-1e7, std::floor(box.x))), int(std::max(-1e7, std::floor(box.y))), 0, 0};
        bb.w = int(std::min(1e7, std::ceil(box.right()))) - bb.x;
        bb.h = int(std::min(1e7, std::ceil(box.bottom()))) - bb.y;
        if (!SDL_IntersectRect(&bb, &screen, &c.bounds)) return;
        resolveClear(false);
        c.kind = DrawCommand::Kind::Transformed;
        // Sampled within what the picture holds: a part reaching past its edges draws nothing there.
        c.part = part, c.m = fromPixels;
        submit(std::move(c));
        return;
    }
    SDL_Texture* tex = cache.textureFor(*r);
    if (!tex) return;
    // An opaque picture drawn at full alpha replaces what is under it: no blending.
    SDL_SetTextureBlendMode(tex, r->opaque() && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // Axis-aligned and unscaled-in-rotation: a plain copy is faster than geometry on every renderer.
    if (axisAligned) {
        SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex, col.a);
        SDL_FRect fd{float(p0.x), float(p0.y), float(p2.x - p0.x), float(p2.y - p0.y)};
        SDL_RenderCopyF(renderer, tex, &s, &fd);
        return;
    }
    Point p1 = world.apply({d.right(), d.y}), p3 = world.apply({d.x, d.bottom()});
    float u0 = float(s.x) / r->width(), v0 = float(s.y) / r->height();
    float u1 = float(s.x + s.w) / r->width(), v1 = float(s.y + s.h) / r->height();
    SDL_Vertex v[4] = {
        {{float(p0.x), float(p0.y)}, col, {u0, v0}},
        {{float(p1.x), float(p1.y)}, col, {u1, v0}},
        {{float(p2.x), float(p2.y)}, col, {u1, v1}},
        {{float(p3.x), float(p3.y)}, col, {u0, v1}},
    };
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, tex, v, 4, idx, 6);
}

void RenderContext::resolveClear(bool drawCoversTarget) {
    if (!pendingClear_) return;
    pendingClear_ = false;
    if (drawCoversTarget || !softwareTarget) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.col = {Uint8(clearColor_ >> 16), Uint8(clearColor_ >> 8), Uint8(clearColor_), 255};
    c.dst = c.bounds = {0, 0, softwareTarget->w, softwareTarget->h};
    c.covers = true;
    submit(std::move(c));
}

void RenderContext::submit(DrawCommand&& c) {
    if (memory)
        gathered_.push_back(std::move(c));
    else
        execute(c);
}

void RenderContext::execute(const DrawCommand& c, const Raster** stretched) {
    // Queued renderer draws go first so the order on the picture stays the order of drawing.
    SDL_RenderFlush(renderer);
    switch (c.kind) {
        case DrawCommand::Kind::Copy:
            if (c.dst.w == c.part.w && c.dst.h == c.part.h) {
                blitCopy(softwareTarget, *c.raster, c.part, c.dst.x, c.dst.y, c.col);
            } else {
                // Only what shows on the target is stretched (the same window whatever the clip, so
                // the stretched copy is kept while the draw stays).
                SDL_Rect win{c.bounds.x - c.dst.x, c.bounds.y - c.dst.y, c.bounds.w, c.bounds.h};
                const Raster* sc = stretched && *stretched
                                       ? *stretched
                                       : cache.scaled(*c.raster, c.part, c.dst.w, c.dst.h, win);
                if (stretched) *stretched = sc;
                if (sc)
                    blitCopy(softwareTarget, *sc, SDL_Rect{0, 0, win.w, win.h}, c.bounds.x, c.bounds.y,
                             c.col);
            }
            break;
        case DrawCommand::Kind::Transformed:
            blitTransformed(softwareTarget, *c.raster, c.part, c.m, c.col);
            break;
        case DrawCommand::Kind::Fill:
            fillBlend(softwareTarget, c.dst, c.col);
            break;
        case DrawCommand::Kind::Shape: {
            SDL_Vertex v[4];
            for (int i = 0; i < 4; ++i) v[i] = {c.pts[i], c.col, {0, 0}};
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
            SDL_RenderFlush(renderer);
            break;
        }
    }
}

void RenderContext::finish() {
    resolveClear(false);
    if (!memory || !softwareTarget) return;
    // Pictures wholly under something opaque drawn later do not show: they count as not drawn, so
    // the art of a screen hidden under another goes back to the disk cache like a screen left.
    std::vector<SDL_Rect> covering;
    for (size_t i = gathered_.size(); i-- > 0;) {
        const DrawCommand& c = gathered_[i];
        if (c.shows) {
            bool hidden = false;
            for (const SDL_Rect& k : covering) {
                SDL_Rect in;
                if (SDL_IntersectRect(&k, &c.bounds, &in) && in.x == c.bounds.x && in.y == c.bounds.y &&
                    in.w == c.bounds.w && in.h == c.bounds.h) {
                    hidden = true;
                    break;
                }
            }
            if (!hidden) {
                c.shows->markDrawn(cache.frame());
                // The picture drawn for it (a glow's halo) as well.
                if (c.raster && c.raster != c.shows) c.raster->markDrawn(cache.frame());
            }
        }
        if (c.covers && covering.size() < 8) covering.push_back(c.bounds);
    }
    std::vector<SDL_Rect> parts = memory->changed(gathered_, softwareTarget);
    uint64_t pixels = 0;
    for (const SDL_Rect& part : parts) pixels += uint64_t(part.w) * uint64_t(part.h);
    const std::vector<Occluder> occluders =
        parts.empty() ? std::vector<Occluder>{} : occludersOf(gathered_, cache.frame());
    std::vector<VisibleDraw> visible;
    std::vector<SDL_Rect> pieces;
    std::vector<int32_t> foldedFrom;
    // The stretched copy of each stretched picture, found once for all its pieces.
    std::vector<const Raster*> stretched(gathered_.size(), nullptr);
    for (const SDL_Rect& part : inBands(parts)) {
        visibleIn(part, gathered_, occluders, visible, pieces);
        foldFills(gathered_, visible, pieces, foldedFrom);
        SDL_RenderSetClipRect(renderer, &part);
        for (size_t k = visible.size(); k-- > 0;) {
            const VisibleDraw& v = visible[k];
            const DrawCommand& c = gathered_[v.index];
            // Renderer shapes are clipped to the part as a whole: their edges are the renderer's.
            if (c.kind == DrawCommand::Kind::Shape) {
                SDL_SetClipRect(softwareTarget, &part);
                execute(c);
                continue;
            }
            for (uint32_t p = v.first; p < v.first + v.n; ++p) {
                SDL_SetClipRect(softwareTarget, &pieces[p]);
                if (foldedFrom[p] < 0) {
                    execute(c, &stretched[v.index]);
                    continue;
                }
                // The opaque picture under a translucent fill and the fill, in one pass.
                const DrawCommand& pic = gathered_[size_t(foldedFrom[p])];
                blitDimmed(softwareTarget, *pic.raster, pic.part, pic.dst.x, pic.dst.y, c.col);
            }
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetClipRect(softwareTarget, nullptr);
    }
    memory->notePixelsDrawn(pixels);
    memory->remember(std::move(gathered_), softwareTarget);
    gathered_.clear();
}

bool RenderContext::coversTarget(const SDL_Rect& r) const {
    return softwareTarget && r.x <= 0 && r.y <= 0 && r.x + r.w >= softwareTarget->w &&
           r.y + r.h >= softwareTarget->h;
}

void RenderContext::fillRect(const Rect& r, uint32_t rgb, double a, const Matrix& world,
                             const ColorTransform& ct) {
    ColorTransform c = ct;
    c.redMultiplier *= ((rgb >> 16) & 255) / 255.0;
    c.greenMultiplier *= ((rgb >> 8) & 255) / 255.0;
    c.blueMultiplier *= (rgb & 255) / 255.0;
    c.alphaMultiplier *= a;
    SDL_Color col = modColor(c);
    Point p[4] = {world.apply({r.x, r.y}), world.apply({r.right(), r.y}),
                  world.apply({r.right(), r.bottom()}), world.apply({r.x, r.bottom()})};
    const bool axisAligned = world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0;
    if (softwareTarget) {
        if (col.a == 0) return;
        const SDL_Rect screen{0, 0, softwareTarget->w, softwareTarget->h};
        DrawCommand c;
        c.col = col;
        if (axisAligned) {
            // The pixels whose centres lie inside the rectangle, as the software renderer fills them.
            auto px = [](double v) { return int(std::clamp(std::ceil(v - 0.5), -1e7, 1e7)); };
            int x0 = px(p[0].x), y0 = px(p[0].y), x1 = px(p[2].x), y1 = px(p[2].y);
            SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
            if (r.w <= 0 || r.h <= 0 || !SDL_IntersectRect(&r, &screen, &c.bounds)) return;
            c.kind = DrawCommand::Kind::Fill;
            c.dst = c.bounds;
            c.covers = col.a == 255;
            resolveClear(c.covers && coversTarget(r));
        } else {
            double x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
            for (int i = 0; i < 4; ++i) {
                c.pts[i] = {float(p[i].x), float(p[i].y)};
                x0 = std::min(x0, p[i].x), y0 = std::min(y0, p[i].y);
                x1 = std::max(x1, p[i].x), y1 = std::max(y1, p[i].y);
            }
            auto px = [](double v) { return int(std::clamp(v, -1e7, 1e7)); };
            SDL_Rect bb{px(std::floor(x0)) - 1, px(std::floor(y0)) - 1, 0, 0};
            bb.w = px(std::ceil(x1)) + 1 - bb.x, bb.h = px(std::ceil(y1)) + 1 - bb.y;
            if (!SDL_IntersectRect(&bb, &screen, &c.bounds)) return;
            c.kind = DrawCommand::Kind::Shape;
            resolveClear(false);
        }
        submit(std::move(c));
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (axisAligned) {
        SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
        SDL_FRect fr{float(p[0].x), float(p[0].y), float(p[2].x - p[0].x), float(p[2].y - p[0].y)};
        SDL_RenderFillRectF(renderer, &fr);
        return;
    }
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {{float(p[i].x), float(p[i].y)}, col, {0, 0}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
}

}  // namespace engine
