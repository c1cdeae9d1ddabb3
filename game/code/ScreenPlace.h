#pragma once
// Where the screens stand: every screen places itself at the centre of the design area, and its
// art is drawn around that point (the doors screen's hand positions are in these coordinates).
namespace nimbleton {
inline constexpr double SCREEN_X = 640;
inline constexpr double SCREEN_Y = 384;
}  // namespace nimbleton
