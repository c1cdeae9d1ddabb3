#pragma once
// The maker's branded intro: 279 frames with the buttons logo_btn, more_btn and play_btn over the
// background loaderbgMc. Until frame 230 a press anywhere opens the maker's site; on its last
// frame it stops, the logo and more buttons open the site and the play button opens the cover.
#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class BrandIntroClip : public engine::LibraryClip {
public:
    static constexpr int LINK_OFF_FRAME = 230;
    static constexpr int LAST_FRAME = 279;
    void construct() override;

private:
    void playStep();
    engine::Subscription linkPress_, morePress_, logoPress_, playPress_;
};

}  // namespace nimbleton
