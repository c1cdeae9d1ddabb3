#pragma once
// The design area: the 1280 × 768 units every screen is laid out in, stretched to the whole window
// without keeping proportions. The one place its size is written and the one mapping from window
// positions to design units.
#include "engine/display/Geom.h"

namespace engine::design {

inline constexpr int WIDTH = 1280;
inline constexpr int HEIGHT = 768;

// A position in a window of windowW × windowH (pixels, or 1 × 1 for normalised touch positions) in
// design units. A window of no size maps as if it were one unit wide or high.
inline Point fromWindow(double x, double y, double windowW, double windowH) {
    double w = windowW > 0 ? windowW : 1, h = windowH > 0 ? windowH : 1;
    return {x * WIDTH / w, y * HEIGHT / h};
}

}  // namespace engine::design
