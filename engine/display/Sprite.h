#pragma once
// A container with its own vector drawing, a hand cursor flag and drag support.
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Graphics.h"

namespace engine {

class Sprite : public DisplayObjectContainer {
public:
    Graphics graphics;
    bool buttonMode = false;
    bool useHandCursor = true;

    Rect selfBounds() const override { return graphics.empty() ? Rect{} : graphics.bounds(); }
    bool hitSelf(double lx, double ly) const override;
    void renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) override {
        graphics.render(ctx, world, ct);
    }

    // Follows the pointer (in the parent's space) each frame until stopDrag.
    void startDrag(bool lockCenter = false, const Rect* bounds = nullptr);
    void stopDrag();
    bool dragging() const { return dragging_; }
    void advanceFrame() override;

private:
    bool dragging_ = false;
    bool dragHasBounds_ = false;
    Rect dragBounds_;
    Point dragOffset_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
