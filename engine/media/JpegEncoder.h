#pragma once
// Pictures to JPEG file bytes: a baseline JPEG with a quality from 0 to 100, encoded by SDL_image
// (libjpeg underneath). The alpha channel is dropped: what is not opaque blends onto white first,
// as a saved picture is seen on a white page.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

class JpegEncoder {
public:
    // The bytes of the file; empty (with a log line) when the picture cannot be encoded.
    static std::vector<std::uint8_t> encode(SDL_Surface* picture, int quality);
};

}  // namespace engine
