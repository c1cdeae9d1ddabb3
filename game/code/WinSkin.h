#pragma once
// The win screen over a finished level: next leads to the doors of the following level.
#include "engine/core/RunValue.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class WinSkin : public ScreenClip {
public:
    WinSkin();
    ~WinSkin() override;
    static engine::RunValue<WinSkin*> instanse;
    void construct() override;
    void init() override;
};

}  // namespace nimbleton
