#pragma once
// A transformed, bilinear, alpha-blended copy straight into a CPU surface. SDL's software renderer
// rotates by building a new picture per draw; this walks the target pixels once instead.
#include <SDL.h>

#include "engine/display/Geom.h"

namespace engine {

// Draws the part `srcRect` of src (ARGB8888, straight alpha) into dst (ARGB8888) through m, which maps
// source pixel coordinates to target pixel coordinates. mod multiplies colour and alpha.
void blitTransformed(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& srcRect, const Matrix& m,
                     SDL_Color mod);

}  // namespace engine
