#pragma once
// Loads a picture from an address into a clip and fits it: a background to 780 x 300 or 300 x 780, a
// thumb to size x size. Only http and https addresses are loaded; an answer over MAX_BYTES, a picture
// wider or higher than MAX_SIDE, or bytes that are no picture count as a failed load and leave the
// clip empty. The load ends when the returned handle is dropped.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Raster.h"

namespace nimbleton {

class Frame1;

class LoadThumb {
public:
    static constexpr std::size_t MAX_BYTES = 1u << 20;
    static constexpr int MAX_SIDE = 1024;

    static engine::Subscription load(const std::string& url, const std::shared_ptr<engine::DisplayObjectContainer>& clip,
                                     bool bg = false, bool h = false, double size = 192, Frame1* thumb = nullptr);

    // A picture from bytes within the limits, or none.
    static engine::RasterPtr decode(const std::string& bytes);
    static bool loadable(const std::string& url);
};

}  // namespace nimbleton
