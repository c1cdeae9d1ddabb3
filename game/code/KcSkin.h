#pragma once
// The cover: the title, the pets in front of the clinic and the play button. Each opening counts
// as an event for the rating prompt; play asks for an interstitial first where ads work.
#include <memory>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/InterstitialWait.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class KcSkin : public ScreenClip {
public:
    KcSkin();
    ~KcSkin() override;
    static engine::RunValue<KcSkin*> instanse;

    void construct() override;
    void init() override;

private:
    InterstitialWait wait_;
    engine::Subscription playPress_;
    bool left_ = false;
    void playPressed();
    void leaveStep();
};

}  // namespace nimbleton
