/*
 * Fetches a picture, checks it against byte and side limits, and adds it as a scaled bitmap to the
 * given clip. load refuses other address schemes, then hands the answer's bytes to decode, which
 * returns null for whatever it rejects; errors go to VelMora::debugLog.
 */
#include "game/promotion/construct/LoadThumb.h"


#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "engine/display/Bitmap.h"
#include "engine/display/ImageApi.h"
#include "engine/net/HttpClient.h"
#include "game/promotion/VelMora.h"
#include "game/promotion/construct/Frame1.h"

namespace nimbleton {

bool LoadThumb::loadable(const std::string& url) {
    auto lower = url.substr(0, 8);
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

engine::RasterPtr LoadThumb::decode(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > MAX_BYTES) return nullptr;
    // A PNG's size is read from its header first, so a hostile file never makes the decoder
    // allocate a huge picture.
    if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        // Reads four bytes, highest first: 00 00 03 0C gives 780. Width sits at 16 and height at
        // 20, hence the test for at least 24 bytes.
        auto be32 = [&](std::size_t at) {
            return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
                   std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
        };
        if (be32(16) == 0 || be32(20) == 0 || be32(16) > unsigned(MAX_SIDE) || be32(20) > unsigned(MAX_SIDE))
            return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = engine::image::load(rw, true);
    if (!s) return nullptr;
    // Formats other than PNG have had no size check so far, so the decoded surface is measured as
    // well.
    if (s->w > MAX_SIDE || s->h > MAX_SIDE) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return engine::Raster::adopt(s);
}

engine::Subscription LoadThumb::load(const std::string& url, const std::shared_ptr<engine::DisplayObjectContainer>& clip,
                                     bool bg, bool h, double size, Frame1* thumb) {
    if (!clip) return {};
    if (!loadable(url)) {
        VelMora::debugLog("Error: not an http or https address");
        return {};
    }
    std::weak_ptr<engine::DisplayObjectContainer> weak = clip;
    // The thumb owns the clip, so a live clip means a live thumb.
    auto request = engine::run().http().get(
        url,
        [weak, bg, h, size, thumb](const engine::HttpResponse& r) {
            auto target = weak.lock();
            if (!target) return;
            auto pic = decode(r.body);
            if (!pic) {
                VelMora::debugLog("Error: the answer is not a picture within the limits");
                return;
            }
            auto bmp = std::make_shared<engine::Bitmap>(std::make_shared<engine::BitmapData>(pic));
            bmp->smoothing = true;
            // Each axis is scaled separately to fill the target: a 280 x 140 picture in a 140
            // thumb gets 0.5 and 1, so its proportions are not kept.
            const double w = bg ? (h ? 780 : 300) : size, hh = bg ? (h ? 300 : 780) : size;
            bmp->scaleX = pic->width() > 0 ? w / pic->width() : 1;
            bmp->scaleY = pic->height() > 0 ? hh / pic->height() : 1;
            bmp->name = "picture";
            target->addChild(bmp);
            // Comes after addChild, so pictureArrived() is already true when the banner is told.
            if (thumb) VelMora::iconLoadedUpdBanner(thumb);
        },
        [](const engine::HttpFailure& f) { VelMora::debugLog("Error: " + f.reason); },
        engine::HttpRequestOptions().ownedBy(clip).withMaxBytes(MAX_BYTES));
    return engine::HttpRequest::hold(request);
}

}  // namespace nimbleton
