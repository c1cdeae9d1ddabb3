#pragma once
// The promotion banner: VelMora::show builds it into a holder from the campaign already in memory
// (version 1: three thumbs over a background; version 2, the default: this clip, one game at a time,
// turning every five seconds of frame time, with arrows), then asks for the campaign of the next
// showing. The state lives in the current run.
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/Sprite.h"
#include "engine/library/Library.h"
#include "game/promotion/construct/Background.h"
#include "game/promotion/construct/Frame1.h"

namespace nimbleton {

// The version-2 banner clip: btnLeft, btnRight, txt, txtMG, icoCont (with osv), bee and fx.
// The drawn clip comes from the library; this is its geometry and timing.
struct McVelmoraBanner {
    static constexpr double W = 290, H = 240;
    static constexpr double TURN_SECONDS = 5, PAUSE_SECONDS = 5;
};

struct BannerState {
    std::weak_ptr<engine::DisplayObjectContainer> root;
    std::shared_ptr<engine::Sprite> back, thumbsContainer;
    std::shared_ptr<Background> bgH, bgV;
    std::vector<Frame1Ptr> icons, iconsNext;
    std::shared_ptr<engine::MovieClip> bannerMc;
    int iconInxNow = 0;
    double pause = 0, time = 0;
    std::set<std::string> bannerAlreadySendedImpressions;
    double thumbSeparation = 0;
    engine::Subscription showDelay, carousel;
    engine::Subscriptions arrows;

    static BannerState& get();
};

namespace banner {
// The parts of the auth and campaign answers the banner builds from (set on the client at its start).
void installHooks();
void constructV1();
void constructV2();
void setThumbDimentions();
void showNextBannerIcon(int step, bool effect = true);
void impressionBannerV2(int index);
void carouselTick();
void clean();
}  // namespace banner

}  // namespace nimbleton
