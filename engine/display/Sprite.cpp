/*
 * Drags a sprite by adding the pointer-to-origin offset, recorded once by startDrag, to the
 * pointer's position in the parent's space at each advanceFrame.
 */
#include "engine/display/Sprite.h"

#include <algorithm>

#include "engine/display/Stage.h"

namespace engine {

bool Sprite::hitSelf(double lx, double ly) const { return graphics.hit(lx, ly); }

void Sprite::startDrag(bool lockCenter, const Rect* bounds) {
    dragging_ = true;
    dragHasBounds_ = bounds != nullptr;
    if (bounds) dragBounds_ = *bounds;
    // Stays zero under lockCenter, so the sprite's origin lands on the pointer.
    dragOffset_ = {0, 0};
    if (!lockCenter && stage() && parent()) {
        Point p = parent()->globalToLocal({stage()->mouseX, stage()->mouseY});
        dragOffset_ = {x - p.x, y - p.y};
    }
    advanceFrame();
}

void Sprite::stopDrag() { dragging_ = false; }

void Sprite::advanceFrame() {
    if (!dragging_ || !stage() || !parent()) return;
    Point p = parent()->globalToLocal({stage()->mouseX, stage()->mouseY});
    x = p.x + dragOffset_.x;
    y = p.y + dragOffset_.y;
    if (dragHasBounds_) {
        // Limits the origin, not the drawn edges; std::clamp requires that right() is not below x.
        x = std::clamp(x, dragBounds_.x, dragBounds_.right());
        y = std::clamp(y, dragBounds_.y, dragBounds_.bottom());
    }
}

}  // namespace engine
