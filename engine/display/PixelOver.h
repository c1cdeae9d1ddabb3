#pragma once

#include <cstdint>

namespace engine::blend {

// Source over destination for one pixel of colour p (its alpha ignored) at straight alpha a (1..254).
// Two channels are worked at once in 16-bit lanes: every product fits (255 * 255 + 128 < 65536).
// The alpha lane takes 255 as its source, which gives a + (1 - a) * da.
inline uint32_t over(uint32_t d, uint32_t p, uint32_t a) {
    const uint32_t ia = 255 - a;
    p |= 0xFF000000u;
    uint32_t rb = (p & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

}  // namespace engine::blend
