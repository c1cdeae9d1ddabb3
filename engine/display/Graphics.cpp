/*
 * Records drawing calls as a list of styled shapes, then answers bounds and hit tests from that
 * list and draws it. Path calls gather in one open path, which joins the list when a new shape, a
 * style change or a later moveTo ends it; until then bounds, hits and the SVG take it into account
 * separately. Plain filled rectangles are drawn directly. Anything else is written out as SVG,
 * turned into vector art that is kept until the version changes, and drawn as a raster at the
 * current scale.
 */
#include "engine/display/Graphics.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/display/RenderContext.h"

namespace engine {

namespace {
std::string hex(uint32_t rgb) {
    char b[8];
    std::snprintf(b, sizeof b, "#%06X", unsigned(rgb & 0xFFFFFF));
    return b;
}
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}
// Even-odd test: counts the edges crossed to the right of the point, with the last point joined to
// the first. Comparing both ends with > counts a shared corner once and skips level edges, which
// would otherwise divide by zero.
bool inPolygon(const std::vector<Point>& p, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if (((p[i].y > y) != (p[j].y > y)) && (x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x))
            in = !in;
    }
    return in;
}
}  // namespace

void Graphics::clear() {
    shapes_.clear();
    pathOpen_ = false;
    style_ = Style{};
    art_.reset();
    changed();
}

void Graphics::beginFill(uint32_t rgb, double alpha) {
    // Ending the open path first keeps its style apart from the new one. The pen stays where it
    // was, so a lineTo that follows goes on from there as a new shape.
    flushPath();
    style_.fill = true;
    style_.gradient = false;
    style_.fillColor = rgb;
    style_.fillAlpha = alpha;
}

void Graphics::beginGradientFill(uint32_t top, uint32_t bottom, double alpha) {
    flushPath();
    style_.fill = true;
    style_.gradient = true;
    style_.fillColor = top;
    style_.fillColor2 = bottom;
    style_.fillAlpha = alpha;
}

void Graphics::endFill() {
    flushPath();
    style_.fill = false;
}

void Graphics::lineStyle(double t, uint32_t rgb, double alpha) {
    flushPath();
    // A NaN or negative thickness becomes 0, which toSvg and onlyPlainRects take as no outline.
    style_.stroke = std::isnan(t) ? 0 : std::max(0.0, t);
    style_.strokeColor = rgb;
    style_.strokeAlpha = alpha;
}

void Graphics::drawRect(double x, double y, double w, double h) {
    flushPath();
    Shape s = makeShape(Kind::Rect);
    s.x = x, s.y = y, s.w = w, s.h = h;
    shapes_.push_back(s);
    changed();
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    flushPath();
    Shape s = makeShape(Kind::RoundRect);
    s.x = x, s.y = y, s.w = w, s.h = h;
    // ew and eh are full corner widths and heights, and a negative eh means the same as ew. Radii
    // are capped at half the side: a 100 by 20 box with ew 30 and eh -1 gets rx 15 and ry 10. The
    // caps also keep the clamp ranges in hit() in order.
    s.rx = std::min(ew / 2, w / 2);
    s.ry = std::min((eh < 0 ? ew : eh) / 2, h / 2);
    shapes_.push_back(s);
    changed();
}

void Graphics::drawCircle(double cx, double cy, double r) { drawEllipse(cx - r, cy - r, 2 * r, 2 * r); }

void Graphics::drawEllipse(double x, double y, double w, double h) {
    flushPath();
    Shape s = makeShape(Kind::Ellipse);
    s.x = x, s.y = y, s.w = w, s.h = h;
    shapes_.push_back(s);
    changed();
}

void Graphics::moveTo(double x, double y) {
    // A path holding only its starting point has nothing to draw, so it is not stored; the new
    // start simply replaces the old one.
    if (pathOpen_ && path_.pts.size() > 1) flushPath();
    if (!pathOpen_) {
        path_ = makeShape(Kind::Path);
        pathOpen_ = true;
    }
    path_.pts.clear();
    path_.pathData = "M" + num(x) + " " + num(y);
    path_.pts.push_back({x, y});
    pen_ = {x, y};
}

void Graphics::lineTo(double x, double y) {
    if (!pathOpen_) moveTo(pen_.x, pen_.y);
    path_.pathData += " L" + num(x) + " " + num(y);
    path_.pts.push_back({x, y});
    pen_ = {x, y};
    changed();
}

void Graphics::curveTo(double cx, double cy, double ax, double ay) {
    if (!pathOpen_) moveTo(pen_.x, pen_.y);
    path_.pathData += " Q" + num(cx) + " " + num(cy) + " " + num(ax) + " " + num(ay);
    // The SVG text keeps the true curve, while pts gets eight chords for bounds and hits. From (0,
    // 0) by (10, 20) to (20, 0), the point at t = 0.5 is (10, 10). The start is already in pts,
    // and the control point is left out so it cannot swell the bounds.
    Point p0 = pen_;
    for (int i = 1; i <= 8; ++i) {
        double t = i / 8.0, u = 1 - t;
        path_.pts.push_back({u * u * p0.x + 2 * u * t * cx + t * t * ax, u * u * p0.y + 2 * u * t * cy + t * t * ay});
    }
    pen_ = {ax, ay};
    changed();
}

void Graphics::flushPath() {
    if (!pathOpen_) return;
    pathOpen_ = false;
    if (path_.pts.size() < 2) return;
    // A filled path is closed, so its outline also runs along the last edge; an unfilled one stays
    // an open line.
    path_.closed = path_.style.fill;
    shapes_.push_back(path_);
    changed();
}

Rect Graphics::bounds() const {
    Rect r;
    bool any = false;
    auto add = [&](const Shape& s, Rect b) {
        // A stroke straddles the edge, so half of it lies outside: a 10 by 10 box at the origin
        // with stroke 4 spans -2 to 12 both ways.
        double m = s.style.stroke / 2;
        b = {b.x - m, b.y - m, b.width + 2 * m, b.height + 2 * m};
        r = any ? r.united(b) : b;
        any = true;
    };
    auto addShape = [&](const Shape& s) {
        if (s.kind == Kind::Path) {
            // pts[0] exists here: flushPath stores no path under two points, and the open path is
            // checked before it is added.
            double l = s.pts[0].x, t = s.pts[0].y, rr = l, bb = t;
            for (auto& p : s.pts) {
                l = std::min(l, p.x), t = std::min(t, p.y), rr = std::max(rr, p.x), bb = std::max(bb, p.y);
            }
            add(s, {l, t, rr - l, bb - t});
        } else {
            add(s, {s.x, s.y, s.w, s.h});
        }
    };
    for (auto& s : shapes_) addShape(s);
    if (pathOpen_ && path_.pts.size() > 1) addShape(path_);
    return r;
}

bool Graphics::hit(double lx, double ly) const {
    auto test = [&](const Shape& s) {
        // Only the fill takes hits, and its alpha is not looked at, so a fill of alpha 0 still
        // works as an invisible hit area. Strokes do not count.
        if (!s.style.fill) return false;
        switch (s.kind) {
            case Kind::Rect:
                return lx >= s.x && lx < s.x + s.w && ly >= s.y && ly < s.y + s.h;
            case Kind::RoundRect: {
                if (!(lx >= s.x && lx < s.x + s.w && ly >= s.y && ly < s.y + s.h)) return false;
                // The nearest point of the box inside the corner radii; only in a corner do both
                // distances differ from zero. In a 100 by 100 box with radii 10, (2, 2) gives 0.64
                // + 0.64 and misses, while (5, 5) gives 0.25 + 0.25 and hits.
                double cx = std::clamp(lx, s.x + s.rx, s.x + s.w - s.rx);
                double cy = std::clamp(ly, s.y + s.ry, s.y + s.h - s.ry);
                if (s.rx <= 0 || s.ry <= 0) return true;
                double dx = (lx - cx) / s.rx, dy = (ly - cy) / s.ry;
                return dx * dx + dy * dy <= 1;
            }
            case Kind::Ellipse: {
                if (s.w <= 0 || s.h <= 0) return false;
                double dx = (lx - s.x - s.w / 2) / (s.w / 2), dy = (ly - s.y - s.h / 2) / (s.h / 2);
                return dx * dx + dy * dy <= 1;
            }
            case Kind::Path:
                return s.pts.size() >= 3 && inPolygon(s.pts, lx, ly);
        }
        return false;
    };
    for (auto& s : shapes_)
        if (test(s)) return true;
    return pathOpen_ && test(path_);
}

std::string Graphics::toSvg() const {
    Rect b = bounds();
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(b.width) << "\" height=\"" << num(b.height)
      << "\" viewBox=\"" << num(b.x) << " " << num(b.y) << " " << num(b.width) << " " << num(b.height) << "\">";
    int gid = 0;
    auto emit = [&](const Shape& s) {
        bool visibleFill = s.style.fill && s.style.fillAlpha > 0;
        bool stroke = s.style.stroke > 0 && s.style.strokeAlpha > 0;
        if (!visibleFill && !stroke) return;
        std::string fill = "none";
        if (visibleFill && s.style.gradient) {
            // Each gradient needs its own id within the document, or later shapes would refer to
            // the first one. The gradient runs from top to bottom of each shape's own box.
            std::string id = "g" + std::to_string(gid++);
            o << "<defs><linearGradient id=\"" << id << "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\""
              << hex(s.style.fillColor) << "\"/><stop offset=\"1\" stop-color=\"" << hex(s.style.fillColor2)
              << "\"/></linearGradient></defs>";
            fill = "url(#" + id + ")";
        } else if (visibleFill) {
            fill = hex(s.style.fillColor);
        }
        std::string attrs = " fill=\"" + fill + "\"";
        if (visibleFill && s.style.fillAlpha < 1) attrs += " fill-opacity=\"" + num(s.style.fillAlpha) + "\"";
        if (stroke) {
            attrs += " stroke=\"" + hex(s.style.strokeColor) + "\" stroke-width=\"" + num(s.style.stroke) +
                     "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
            if (s.style.strokeAlpha < 1) attrs += " stroke-opacity=\"" + num(s.style.strokeAlpha) + "\"";
        }
        switch (s.kind) {
            case Kind::Rect:
                o << "<rect x=\"" << num(s.x) << "\" y=\"" << num(s.y) << "\" width=\"" << num(s.w) << "\" height=\""
                  << num(s.h) << "\"" << attrs << "/>";
                break;
            case Kind::RoundRect:
                o << "<rect x=\"" << num(s.x) << "\" y=\"" << num(s.y) << "\" width=\"" << num(s.w) << "\" height=\""
                  << num(s.h) << "\" rx=\"" << num(s.rx) << "\" ry=\"" << num(s.ry) << "\"" << attrs << "/>";
                break;
            case Kind::Ellipse:
                o << "<ellipse cx=\"" << num(s.x + s.w / 2) << "\" cy=\"" << num(s.y + s.h / 2) << "\" rx=\""
                  << num(s.w / 2) << "\" ry=\"" << num(s.h / 2) << "\"" << attrs << "/>";
                break;
            case Kind::Path:
                o << "<path d=\"" << s.pathData << (s.closed ? " Z" : "") << "\"" << attrs << "/>";
                break;
        }
    };
    for (auto& s : shapes_) emit(s);
    if (pathOpen_ && path_.pts.size() > 1) emit(path_);
    o << "</svg>";
    return o.str();
}

// An open path rules out the direct route even before it has a second point, and so does one
// outlined or gradient rectangle, since the shapes must then be drawn together.
bool Graphics::onlyPlainRects() const {
    if (pathOpen_) return false;
    for (auto& s : shapes_) {
        if (s.kind != Kind::Rect || s.style.stroke > 0 || s.style.gradient) return false;
    }
    return true;
}

void Graphics::render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    if (empty()) return;
    if (onlyPlainRects()) {
        // Plain rectangles are left out of a glow pass, while shapes drawn through art_ still take
        // part.
        if (ctx.glowPass) return;
        for (auto& s : shapes_) {
            if (s.style.fill && s.style.fillAlpha > 0)
                ctx.fillRect({s.x, s.y, s.w, s.h}, s.style.fillColor, s.style.fillAlpha, world, ct);
        }
        return;
    }
    if (artVersion_ != version_) {
        // Noted before the art is built, so a null result is not tried again on every frame, only
        // after the next version change.
        artVersion_ = version_;
        Rect b = bounds();
        art_ = b.empty() ? nullptr : VectorArt::fromSvg(toSvg(), "Graphics");
    }
    if (!art_) return;
    // The scale is not part of the version: a change of world asks the same art for another raster
    // and needs no new SVG.
    RasterPtr r = art_->rasterAt(RenderContext::rasterScale(world));
    if (r) ctx.drawRaster(*r, art_->bounds(), world, ct);
}

}  // namespace engine
