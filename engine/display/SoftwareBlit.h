#pragma once
// A transformed, bilinear, alpha-blended copy straight into a CPU surface. SDL's software renderer
// rotates by building a new picture per draw; this walks the target pixels once instead.
#include <SDL.h>

#include "engine/display/Geom.h"
#include "engine/display/Raster.h"

namespace engine {

// Draws the part `srcRect` of src (ARGB8888, straight alpha) into dst (ARGB8888) through m, which maps
// source pixel coordinates to target pixel coordinates: bilinear, clipped to dst's clip rectangle,
// colour and alpha multiplied by mod. Runs of target pixels over transparent parts of the picture
// are passed over without looking at each.
void blitTransformed(SDL_Surface* dst, const Raster& src, const SDL_Rect& srcRect, const Matrix& m,
                     SDL_Color mod);

// Draws the part `srcRect` of src unscaled at (dx, dy) of dst, clipped to dst's clip rectangle: source
// over destination (both ARGB8888, straight alpha), colour and alpha multiplied by mod. Opaque pieces
// drawn without a colour change are plain copies; transparent ones are skipped.
void blitCopy(SDL_Surface* dst, const Raster& src, const SDL_Rect& srcRect, int dx, int dy, SDL_Color mod);

// The window `win` (in pixels of the stretched picture) of src's part `part` stretched to outW × outH,
// pixel for pixel as SDL_SoftStretchLinear makes the whole picture, written to out from its top left
// (out holds at least win's size). Only the window is worked, and beside it only a row's worth of the
// source columns it reaches is allocated, so a picture drawn at a large scale costs what shows of it.
void stretchLinear(const SDL_Surface* src, const SDL_Rect& part, int outW, int outH, const SDL_Rect& win,
                   SDL_Surface* out);

// Up to maxRects rectangles of src whose pixels all have alpha 255, written to out; returns how many.
// They are steps around the middle row's longest opaque run: from all the rows whose opaque run holds
// its middle column (as wide as the narrowest) to only the rows as wide as the middle one, so a
// rounded panel is held but for its corners' edges.
int opaqueInterior(const SDL_Surface* src, SDL_Rect* out, int maxRects);

// The output pixels [first, end) of a linear stretch of srcN pixels to outN (as stretchLinear does
// it) whose values come only from source pixels in [lo, hi); first == end when none.
void stretchedWithin(int srcN, int outN, int lo, int hi, int& first, int& end);

// Fills the rectangle (clipped) with a colour of alpha c.a, source over destination.
void fillBlend(SDL_Surface* dst, const SDL_Rect& rect, SDL_Color c);

// The part `srcRect` of an opaque picture copied unscaled to (dx, dy) of dst (clipped) with a colour of
// alpha c.a filled over it, in one pass: the pixels blitCopy and then fillBlend give.
void blitDimmed(SDL_Surface* dst, const Raster& src, const SDL_Rect& srcRect, int dx, int dy, SDL_Color c);

}  // namespace engine
