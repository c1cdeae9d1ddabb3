#pragma once
// The win screen over a finished level: next leads to the doors of the following level.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class WinSkin : public ScreenClip {
public:
    WinSkin();
    ~WinSkin() override;
    static engine::RunValue<WinSkin*> instanse;
    void construct() override;
    void init() override;

private:
    engine::Subscription nextBtPress_;
};

}  // namespace nimbleton
