#pragma once
// The vector drawing API of sprites: fills, strokes, rectangles, rounded rectangles, ellipses, lines
// and paths. Drawn through SVG rasterization (cached by content and scale); plain unstroked
// rectangles are drawn directly. A fill of opacity 0 draws nothing but still catches the pointer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/display/VectorArt.h"

namespace engine {

class RenderContext;

class Graphics {
public:
    void clear();
    void beginFill(uint32_t rgb, double alpha = 1.0);
    // Linear gradient from top to bottom of each shape (rgb1 at the top).
    void beginGradientFill(uint32_t rgbTop, uint32_t rgbBottom, double alpha = 1.0);
    void endFill();
    // thickness <= 0 or NaN: no stroke.
    void lineStyle(double thickness = 0, uint32_t rgb = 0, double alpha = 1.0);
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseW, double ellipseH = -1);
    void drawCircle(double cx, double cy, double r);
    void drawEllipse(double x, double y, double w, double h);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double ax, double ay);

    bool empty() const { return shapes_.empty() && !pathOpen_; }
    Rect bounds() const;
    bool hit(double lx, double ly) const;
    void render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct);
    uint64_t version() const { return version_; }
    // The drawing as SVG in local units (for caching and tests).
    std::string toSvg() const;

private:
    enum class Kind { Rect, RoundRect, Ellipse, Path };
    struct Style {
        bool fill = false;
        uint32_t fillColor = 0;
        uint32_t fillColor2 = 0;
        bool gradient = false;
        double fillAlpha = 1;
        double stroke = 0;
        uint32_t strokeColor = 0;
        double strokeAlpha = 1;
    };
    struct Shape {
        Kind kind = Kind::Rect;
        Style style;
        double x = 0, y = 0, w = 0, h = 0, rx = 0, ry = 0;
        std::vector<Point> pts;       // flattened outline (paths)
        std::string pathData;         // SVG path data (paths)
        bool closed = false;
    };
    std::vector<Shape> shapes_;
    Style style_;
    bool pathOpen_ = false;
    Shape path_;
    Point pen_;
    uint64_t version_ = 0;
    // Cache of the rasterized drawing.
    VectorArtPtr art_;
    uint64_t artVersion_ = ~0ull;
    Shape makeShape(Kind k) const {
        Shape s;
        s.kind = k;
        s.style = style_;
        return s;
    }
    bool onlyPlainRects() const;
    void flushPath();
    void changed() { ++version_; }
};

}  // namespace engine
