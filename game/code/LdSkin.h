#pragma once
// The loading screen before each level: every third one in a run asks for an interstitial, then
// it opens "Game" + levelId and leaves.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/InterstitialWait.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class LdSkin : public ScreenClip {
public:
    LdSkin();
    ~LdSkin() override;
    static engine::RunValue<LdSkin*> instanse;
    // Loading screens opened in this run; the decoration screen's replay sets it to 1.
    static engine::RunValue<int> adCounter;
    static constexpr int AD_EVERY = 3;

    void construct() override;
    void init() override;

private:
    InterstitialWait wait_;
    engine::Subscription added_, leave_;
    bool left_ = false;
    bool inInit_ = false;
    void adStep();
    void leaveStep();
};

}  // namespace nimbleton
