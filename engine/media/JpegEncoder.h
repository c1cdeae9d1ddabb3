#pragma once
// Pictures to JPEG file bytes: a baseline JPEG with a quality from 0 to 100, encoded by libjpeg-turbo
// straight from the picture's rows. The alpha channel is dropped: what is not opaque blends onto
// white first, as a saved picture is seen on a white page.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class JpegEncoder {
public:
    // The bytes of the file; empty when the picture cannot be encoded, with a log line, or with the
    // reason in *error when given (the only form to use off the frame loop's thread).
    static std::vector<std::uint8_t> encode(SDL_Surface* picture, int quality, std::string* error = nullptr);
};

}  // namespace engine
