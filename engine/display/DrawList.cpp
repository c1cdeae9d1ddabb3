#include "engine/display/DrawList.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool sameMatrix(const Matrix& a, const Matrix& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}
bool touching(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
// Up to this many pieces are merged exactly; more are gathered on a grid of tiles.
constexpr size_t kMaxPieces = 6;
constexpr int kTile = 32;

// The tiles the pieces touch, as rectangles: runs of a tile row, grown down while the rows below
// hold the same run.
std::vector<SDL_Rect> onTiles(const std::vector<SDL_Rect>& in, int w, int h) {
    const int tw = (w + kTile - 1) / kTile, th = (h + kTile - 1) / kTile;
    std::vector<uint8_t> mark(size_t(tw) * size_t(th), 0);
    for (const SDL_Rect& r : in)
        for (int ty = r.y / kTile; ty <= (r.y + r.h - 1) / kTile; ++ty)
            for (int tx = r.x / kTile; tx <= (r.x + r.w - 1) / kTile; ++tx) mark[size_t(ty * tw + tx)] = 1;
    std::vector<SDL_Rect> out;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            if (!mark[size_t(ty * tw + tx)]) continue;
            int x1 = tx;
            while (x1 < tw && mark[size_t(ty * tw + x1)]) ++x1;
            int y1 = ty + 1;
            for (; y1 < th; ++y1) {
                bool full = true;
                for (int x = tx; x < x1 && full; ++x) full = mark[size_t(y1 * tw + x)] != 0;
                if (!full) break;
            }
            for (int y = ty; y < y1; ++y)
                for (int x = tx; x < x1; ++x) mark[size_t(y * tw + x)] = 0;
            out.push_back({tx * kTile, ty * kTile, std::min(w, x1 * kTile) - tx * kTile,
                           std::min(h, y1 * kTile) - ty * kTile});
        }
    return out;
}
}  // namespace

bool DrawCommand::sameAs(const DrawCommand& o) const {
    if (kind != o.kind || uid != o.uid || version != o.version || !sameRect(part, o.part) ||
        !sameRect(dst, o.dst) || !sameRect(bounds, o.bounds) || std::memcmp(&col, &o.col, sizeof col) != 0)
        return false;
    if (kind == Kind::Transformed) return sameMatrix(m, o.m);
    if (kind == Kind::Shape) {
        for (int i = 0; i < 4; ++i)
            if (pts[i].x != o.pts[i].x || pts[i].y != o.pts[i].y) return false;
    }
    return true;
}

std::vector<SDL_Rect> coalesce(std::vector<SDL_Rect> rects, int w, int h) {
    const SDL_Rect all{0, 0, w, h};
    std::vector<SDL_Rect> in;
    for (auto& r : rects) {
        SDL_Rect c;
        if (SDL_IntersectRect(&r, &all, &c)) in.push_back(c);
    }
    if (in.size() > kMaxPieces) return onTiles(in, w, h);
    // Merge until no two touch: the pieces are then disjoint, so no pixel is drawn twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < in.size() && !merged; ++a)
            for (size_t b = a + 1; b < in.size(); ++b)
                if (touching(in[a], in[b])) {
                    in[a] = unite(in[a], in[b]);
                    in.erase(in.begin() + std::ptrdiff_t(b));
                    merged = true;
                    break;
                }
    }
    return in;
}

std::vector<SDL_Rect> FrameMemory::changed(const std::vector<DrawCommand>& now,
                                           const SDL_Surface* target) const {
    if (!target) return {};
    if (target != target_ || target->w != w_ || target->h != h_)
        return {SDL_Rect{0, 0, target->w, target->h}};
    // The commands both frames share, in order (a pixel outside every unshared command's bounds sees the
    // same commands in the same order on the same pixels, so it keeps its colour). One command put in
    // or taken out is stepped over, so the rest still pair up.
    std::vector<SDL_Rect> dirty;
    const auto& old = last_;
    size_t i = 0, j = 0;
    while (i < now.size() || j < old.size()) {
        const bool bothLeft = i < now.size() && j < old.size();
        if (bothLeft && now[i].sameAs(old[j])) {
            ++i, ++j;
        } else if (bothLeft && j + 1 < old.size() && now[i].sameAs(old[j + 1])) {
            dirty.push_back(old[j++].bounds);
        } else if (bothLeft && i + 1 < now.size() && now[i + 1].sameAs(old[j])) {
            dirty.push_back(now[i++].bounds);
        } else {
            if (i < now.size()) dirty.push_back(now[i++].bounds);
            if (j < old.size()) dirty.push_back(old[j++].bounds);
        }
    }
    return coalesce(std::move(dirty), target->w, target->h);
}

void FrameMemory::remember(std::vector<DrawCommand> drawn, const SDL_Surface* target) {
    for (auto& c : drawn) c.raster.reset(), c.shows.reset();
    last_ = std::move(drawn);
    target_ = target;
    w_ = target ? target->w : 0;
    h_ = target ? target->h : 0;
}

}  // namespace engine
