/*
 * Plain value types for layout and drawing, with their arithmetic inline and no shared state. A
 * Matrix places points and rectangles, and a product applies its right-hand side first, so a
 * parent's matrix goes on the left of its child's. ColorTransform composes in the same order, and
 * Rect treats its area as half-open when it tests points and overlaps.
 */
#pragma once
// Points, rectangles, affine matrices and colour transforms of the design area (y down, degrees clockwise).
#include <algorithm>
#include <cmath>

namespace engine {

struct Point {
    double x = 0, y = 0;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool intersects(const Rect& o) const {
        return !empty() && !o.empty() && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    // Union that treats an empty rectangle as nothing.
    Rect united(const Rect& o) const {
        // Only a rectangle with both sizes zero is skipped: a flat one, such as 10 by 0, still
        // widens the union although empty() is true for it.
        if (empty() && width == 0 && height == 0) return o;
        if (o.empty() && o.width == 0 && o.height == 0) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
};

// | a c tx |
// | b d ty |
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // With y down a positive angle turns clockwise: 90 degrees takes (1, 0) to (0, 1), which lies
    // below the origin.
    static Matrix rotateDeg(double deg) {
        double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // this * o: apply o first, then this.
    Matrix operator*(const Matrix& o) const {
        // The order matters: translate(10, 0) * scale(2, 2) takes x = 3 to 16, while the factors
        // swapped give 26.
        return {a * o.a + c * o.b,           b * o.a + d * o.b,           a * o.c + c * o.d,
                b * o.c + d * o.d,           a * o.tx + c * o.ty + tx,    b * o.tx + d * o.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Matrix inverted() const {
        double det = a * d - b * c;
        // A matrix this close to flat has no usable inverse; the result then sends every point to
        // (-tx, -ty) instead of dividing by a tiny determinant.
        if (std::fabs(det) < 1e-12) return {0, 0, 0, 0, -tx, -ty};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    double scaleXLen() const { return std::sqrt(a * a + b * b); }
    double scaleYLen() const { return std::sqrt(c * c + d * d); }
    // Bounds of a rectangle after this transform.
    Rect applyRect(const Rect& r) const {
        // All four corners are needed because a turn can make any of them the outermost: a 10 by
        // 10 square turned 45 degrees gets bounds about 14.14 wide.
        Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                      apply({r.right(), r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

// Multipliers and offsets per channel, as a drawn clip's colour effect.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
    ColorTransform operator*(const ColorTransform& o) const {
        ColorTransform r;
        r.redMultiplier = redMultiplier * o.redMultiplier;
        r.greenMultiplier = greenMultiplier * o.greenMultiplier;
        r.blueMultiplier = blueMultiplier * o.blueMultiplier;
        r.alphaMultiplier = alphaMultiplier * o.alphaMultiplier;
        // o acts first, so its offset is scaled by this multiplier: an offset of 100 under a
        // multiplier of 0.5 counts as 50.
        r.redOffset = redOffset + redMultiplier * o.redOffset;
        r.greenOffset = greenOffset + greenMultiplier * o.greenOffset;
        r.blueOffset = blueOffset + blueMultiplier * o.blueOffset;
        r.alphaOffset = alphaOffset + alphaMultiplier * o.alphaOffset;
        return r;
    }
    bool hasOffsets() const { return redOffset != 0 || greenOffset != 0 || blueOffset != 0 || alphaOffset != 0; }
};

struct GlowFilter {
    bool enabled = false;
    unsigned color = 0xFFFFFF;
    double alpha = 1;
    double blurX = 6, blurY = 6;
    double strength = 2;
};

}  // namespace engine
