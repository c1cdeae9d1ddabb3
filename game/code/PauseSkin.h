#pragma once
// The pause panel in the overlay layer: it stops the countdown of the game on screen until its
// play button is pressed.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class PauseSkin : public ScreenClip {
public:
    PauseSkin();
    ~PauseSkin() override;
    static engine::RunValue<PauseSkin*> instanse;
    void construct() override;
    // Runs when the panel is made and again from the shell; both runs have the same effect.
    void init() override;

private:
    engine::Subscription playPress_;
};

}  // namespace nimbleton
