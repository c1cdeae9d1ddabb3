#pragma once
// The clinic doors: four doors in `ms` (the second character of a door's name is its number), the
// pointing hand `handMc` over the door of the current level. Only that door opens; the loading
// screen follows half a second later.
#include <cstdint>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class DoorSkin : public ScreenClip {
public:
    DoorSkin();
    ~DoorSkin() override;
    static engine::RunValue<DoorSkin*> instanse;
    // The hand's x by level 1 to 4, in the screen's own coordinates.
    static constexpr double HAND_X[4] = {-519.8, -227, 204, 471};
    static constexpr double OPEN_DELAY_MS = 500;

    void construct() override;
    void init() override;
    int level() const { return level_; }

private:
    int level_ = 1;
    engine::Subscription press_, open_, shakeTick_;
    std::weak_ptr<engine::DisplayObject> shaken_;
    double shakeHome_ = 0;
    static constexpr double SHAKE_MS = 400;
    void shake(const engine::DisplayObjectPtr& door);
    void doorPressed(engine::Event& e);
};

}  // namespace nimbleton
