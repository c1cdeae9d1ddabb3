#include "engine/display/DrawList.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/Run.h"
#include "engine/display/SoftwareBlit.h"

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

namespace {
// The part of a and b they share, in out; false when none.
inline bool meet(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x0 >= x1 || y0 >= y1) return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool inside(const SDL_Rect& in, const SDL_Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
}  // namespace

bool subtract(Pieces& ps, const SDL_Rect& k) {
    int first = 0;  // the first piece k meets
    SDL_Rect any;
    while (first < ps.n && !meet(ps.r[first], k, any)) ++first;
    if (first == ps.n) return true;
    Pieces out;
    out.n = first;
    std::copy(ps.r, ps.r + first, out.r);
    for (int i = first; i < ps.n; ++i) {
        const SDL_Rect& r = ps.r[i];
        SDL_Rect in;
        if (!meet(r, k, in)) {
            if (out.n == Pieces::kMax) return false;
            out.r[out.n++] = r;
            continue;
        }
        // What is left of r: the rows above and below k whole, and the ends of k's rows.
        const SDL_Rect rest[4] = {{r.x, r.y, r.w, in.y - r.y},
                                  {r.x, in.y + in.h, r.w, r.y + r.h - in.y - in.h},
                                  {r.x, in.y, in.x - r.x, in.h},
                                  {in.x + in.w, in.y, r.x + r.w - in.x - in.w, in.h}};
        for (const SDL_Rect& q : rest) {
            if (q.w <= 0 || q.h <= 0) continue;
            if (out.n == Pieces::kMax) return false;
            out.r[out.n++] = q;
        }
    }
    ps = out;
    return true;
}

namespace {
// The opaque middle of a picture, per picture, for the version it was found for.
constexpr int kSteps = 4;
struct Interior {
    uint64_t version = 0, seen = 0, used = 0;
    bool made = false;
    int n = 0;
    SDL_Rect r[kSteps]{};
    // The steps as the last draw placed them, relative to its destination: for that part and size.
    SDL_Rect placedPart{0, 0, 0, 0};
    int placedW = -1, placedH = -1, placedN = 0;
    SDL_Rect placed[kSteps]{};
};
struct Interiors {
    std::unordered_map<uint64_t, Interior> map;
};
// Smaller pictures hide too little to be worth looking at.
constexpr int kMinInteriorArea = 64 * 64;

Interior* interiorOf(const Raster& r, uint64_t frame) {
    if (r.opaque() || r.width() * r.height() < kMinInteriorArea) return nullptr;
    auto& map = run().state<Interiors>().map;
    if (map.size() > 64) {
        for (auto i = map.begin(); i != map.end();)
            i = i->second.used + 8 < frame ? map.erase(i) : std::next(i);
    }
    Interior& in = map[r.uid()];
    if (in.seen == 0 || in.version != r.version()) {
        in = Interior{r.version(), frame, frame, false, 0, {}};
        return nullptr;
    }
    in.used = frame;
    if (!in.made) {
        if (in.seen == frame) return nullptr;
        in.n = opaqueInterior(r.surface(), in.r, kSteps);
        in.made = true;
    }
    return &in;
}
}  // namespace

std::vector<Occluder> occludersOf(const std::vector<DrawCommand>& cmds, uint64_t frame) {
    std::vector<Occluder> out;
    for (size_t i = 0; i < cmds.size(); ++i) {
        const DrawCommand& c = cmds[i];
        if (c.covers) {
            out.push_back({i, c.bounds});
            continue;
        }
        if (c.kind != DrawCommand::Kind::Copy || c.col.a != 255 || !c.raster) continue;
        Interior* in = interiorOf(*c.raster, frame);
        if (!in) continue;
        if (in->placedW != c.dst.w || in->placedH != c.dst.h || !sameRect(in->placedPart, c.part)) {
            in->placedPart = c.part, in->placedW = c.dst.w, in->placedH = c.dst.h, in->placedN = 0;
            for (int k = 0; k < in->n; ++k) {
                SDL_Rect r;
                if (!meet(in->r[k], c.part, r)) continue;
                r.x -= c.part.x, r.y -= c.part.y;
                if (c.dst.w != c.part.w || c.dst.h != c.part.h) {
                    int x0, x1, y0, y1;
                    stretchedWithin(c.part.w, c.dst.w, r.x, r.x + r.w, x0, x1);
                    stretchedWithin(c.part.h, c.dst.h, r.y, r.y + r.h, y0, y1);
                    if (x0 >= x1 || y0 >= y1) continue;
                    r = {x0, y0, x1 - x0, y1 - y0};
                }
                in->placed[in->placedN++] = r;
            }
        }
        for (int k = 0; k < in->placedN; ++k) {
            const SDL_Rect r{in->placed[k].x + c.dst.x, in->placed[k].y + c.dst.y, in->placed[k].w,
                             in->placed[k].h};
            SDL_Rect shown;
            if (meet(r, c.bounds, shown)) out.push_back({i, shown});
        }
    }
    return out;
}

void visibleIn(const SDL_Rect& part, const std::vector<DrawCommand>& cmds,
               const std::vector<Occluder>& occluders, std::vector<VisibleDraw>& out,
               std::vector<SDL_Rect>& pieces) {
    out.clear();
    pieces.clear();
    // The largest occluders of the commands after the current one within the part, largest first
    // (taken away in that order, the small ones inside a large one cut nothing), and what of the part
    // they leave (as far as a few pieces hold it; else less is known hidden).
    constexpr size_t kMaxActive = 16;
    constexpr int64_t kWorthHiding = 2048;  // pixels
    SDL_Rect active[kMaxActive];
    size_t nActive = 0;
    auto area = [](const SDL_Rect& r) { return int64_t(r.w) * r.h; };
    Pieces open;
    open.r[0] = part, open.n = 1;
    Pieces left;
    size_t next = occluders.size();
    for (size_t i = cmds.size(); i-- > 0;) {
        bool regather = false;
        for (; next > 0 && occluders[next - 1].index > i; --next) {
            SDL_Rect in;
            if (!meet(occluders[next - 1].r, part, in)) continue;
            bool held = false;
            for (size_t k = 0; k < nActive && !held; ++k) held = inside(in, active[k]);
            if (held || (nActive == kMaxActive && area(in) <= area(active[kMaxActive - 1]))) continue;
            size_t at = nActive < kMaxActive ? nActive++ : kMaxActive - 1;
            for (; at > 0 && area(active[at - 1]) < area(in); --at) active[at] = active[at - 1];
            active[at] = in;
            // Taken away one by one as they come, small ones first may cut the part into more
            // pieces than are held: then all are taken away again, largest first.
            regather = regather || !subtract(open, in);
        }
        if (regather) {
            open.n = 1, open.r[0] = part;
            for (size_t k = 0; k < nActive && open.n > 0; ++k) subtract(open, active[k]);
        }
        if (open.n == 0) break;  // nothing below shows
        SDL_Rect shown;
        if (!meet(cmds[i].bounds, part, shown)) continue;
        if (nActive > 0) {
            bool shows = false;
            SDL_Rect any;
            for (int k = 0; k < open.n && !shows; ++k) shows = meet(open.r[k], shown, any);
            if (!shows) continue;
        }
        // A piece costs a call, so only what hides enough of it is taken away: the rest is drawn
        // and covered again (which gives the same pixels).
        left.r[0] = shown, left.n = 1;
        for (size_t k = 0; k < nActive && left.n > 0; ++k) {
            int64_t hidden = 0, all = 0;
            for (int q = 0; q < left.n; ++q) {
                SDL_Rect in;
                all += area(left.r[q]);
                if (meet(left.r[q], active[k], in)) hidden += area(in);
            }
            if (hidden > 0 && (hidden >= kWorthHiding || hidden == all)) subtract(left, active[k]);
        }
        if (left.n == 0) continue;
        out.push_back({i, uint32_t(pieces.size()), uint32_t(left.n)});
        pieces.insert(pieces.end(), left.r, left.r + left.n);
    }
}

void foldFills(const std::vector<DrawCommand>& cmds, std::vector<VisibleDraw>& visible,
               std::vector<SDL_Rect>& pieces, std::vector<int32_t>& foldedFrom) {
    foldedFrom.assign(pieces.size(), -1);
    auto foldable = [](const DrawCommand& c) {
        return c.kind == DrawCommand::Kind::Copy && c.covers && c.dst.w == c.part.w && c.dst.h == c.part.h &&
               c.col.r == 255 && c.col.g == 255 && c.col.b == 255;
    };
    // visible runs last first: the commands below visible[f] follow it.
    for (size_t f = 0; f < visible.size(); ++f) {
        const DrawCommand& fill = cmds[visible[f].index];
        if (fill.kind != DrawCommand::Kind::Fill || fill.col.a == 0 || fill.col.a == 255) continue;
        for (uint32_t p = visible[f].first; p < visible[f].first + visible[f].n; ++p) {
            const SDL_Rect piece = pieces[p];
            // The first command below with a piece in this one must be the picture, holding all of it.
            size_t below = f + 1;
            SDL_Rect any;
            auto reaches = [&](const VisibleDraw& v) {
                for (uint32_t q = v.first; q < v.first + v.n; ++q)
                    if (meet(pieces[q], piece, any)) return true;
                return false;
            };
            while (below < visible.size() && !reaches(visible[below])) ++below;
            if (below == visible.size()) continue;
            VisibleDraw& pic = visible[below];
            const DrawCommand& c = cmds[pic.index];
            if (!foldable(c) || !inside(piece, c.bounds)) continue;
            Pieces left;
            left.n = int(pic.n);
            if (left.n > Pieces::kMax) continue;
            std::copy(pieces.begin() + pic.first, pieces.begin() + pic.first + pic.n, left.r);
            if (!subtract(left, piece)) continue;
            if (uint32_t(left.n) > pic.n) {
                pic.first = uint32_t(pieces.size());
                pieces.insert(pieces.end(), left.r, left.r + left.n);
                foldedFrom.resize(pieces.size(), -1);
            } else {
                std::copy(left.r, left.r + left.n, pieces.begin() + pic.first);
            }
            pic.n = uint32_t(left.n);
            foldedFrom[p] = int32_t(pic.index);
        }
    }
}

void FrameMemory::remember(std::vector<DrawCommand> drawn, const SDL_Surface* target) {
    for (auto& c : drawn) c.raster.reset(), c.shows.reset();
    last_ = std::move(drawn);
    target_ = target;
    w_ = target ? target->w : 0;
    h_ = target ? target->h : 0;
}

}  // namespace engine
