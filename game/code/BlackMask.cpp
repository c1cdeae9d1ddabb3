#include "game/code/BlackMask.h"

#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"

namespace nimbleton {

BlackMask::BlackMask() {
    name = "blackMask";
    graphics.beginFill(0x000000, 1.0);
    graphics.drawRect(0, 0, engine::Stage::DESIGN_WIDTH, engine::Stage::DESIGN_HEIGHT);
    graphics.endFill();
}

void BlackMask::doMask() {
    alpha = 1;
    engine::Tween::killTweensOf(static_cast<engine::DisplayObject*>(this));
    // One mask for every switch: the fade and the removal start again from this call.
    fade_ = engine::Tween::hold(engine::Tween::to(self(), 1000, {{"alpha", 0}}));
    removal_ = engine::run().clock().after(1000, [this] { removeFromParent(); });
}

}  // namespace nimbleton
