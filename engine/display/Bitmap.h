#pragma once
// Off-screen pictures (32-bit with alpha) that a subtree can be drawn into and a shape erased
// from, and the display object that shows one.
#include <memory>

#include "engine/display/DisplayObject.h"
#include "engine/display/Raster.h"

namespace engine {

class BitmapData {
public:
    BitmapData(int width, int height, bool transparent = true, uint32_t fillArgb = 0);
    explicit BitmapData(RasterPtr raster);
    static std::shared_ptr<BitmapData> create(int w, int h, bool transparent = true, uint32_t fillArgb = 0) {
        return std::make_shared<BitmapData>(w, h, transparent, fillArgb);
    }

    int width() const { return raster_ ? raster_->width() : 0; }
    int height() const { return raster_ ? raster_->height() : 0; }
    bool valid() const { return raster_ != nullptr; }
    const RasterPtr& raster() const { return raster_; }

    uint32_t getPixel32(int x, int y) const { return raster_ ? raster_->pixel(x, y) : 0; }
    void setPixel32(int x, int y, uint32_t argb) {
        if (raster_) raster_->setPixel(x, y, argb);
    }
    void fillRect(const Rect& r, uint32_t argb);
    // Draws the object and its children through m (object space → picture pixels).
    void draw(DisplayObject& source, const Matrix& m = {});
    // Clears the pixels covered by the rectangle (fast path of erase).
    void eraseRect(const Rect& r);
    // Removes the object's drawn shape (through m) from the picture: alpha falls by the shape's alpha.
    void erase(DisplayObject& shape, const Matrix& m = {});
    // Count of pixels with alpha above the threshold (for progress checks).
    int countOpaque(int threshold = 16) const;

private:
    RasterPtr raster_;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

class Bitmap : public DisplayObject {
public:
    Bitmap() = default;
    explicit Bitmap(BitmapDataPtr data) : bitmapData(std::move(data)) {}
    BitmapDataPtr bitmapData;
    bool smoothing = true;

    Rect selfBounds() const override;
    bool hitSelf(double lx, double ly) const override { return selfBounds().contains(lx, ly); }
    void renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) override;
};

// Draws a subtree into an SDL surface with SDL's software renderer (pictures, screenshots).
void renderToSurface(SDL_Surface* target, DisplayObject& root, const Matrix& m, bool clear);

}  // namespace engine
