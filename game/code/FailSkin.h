#pragma once
// The fail screen: replay starts again at the first door with the same pet.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class FailSkin : public ScreenClip {
public:
    FailSkin();
    ~FailSkin() override;
    static engine::RunValue<FailSkin*> instanse;
    void construct() override;
    void init() override;

private:
    engine::Subscription replayBtPress_;
};

}  // namespace nimbleton
