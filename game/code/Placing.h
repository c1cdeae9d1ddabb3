#pragma once
// What the treatment games ask of a dragged tool: put it at a point of the game, and whether it
// touches a target (their bounding boxes on the screen overlap). Either side may be missing.
#include "engine/display/DisplayObject.h"

namespace nimbleton {

inline void place(const engine::DisplayObjectPtr& o, engine::Point p) {
    if (!o) return;
    o->x = p.x;
    o->y = p.y;
}

inline bool overlaps(const engine::DisplayObjectPtr& a, const engine::DisplayObjectPtr& b) {
    return a && b && a->hitTestObject(*b);
}

}  // namespace nimbleton
