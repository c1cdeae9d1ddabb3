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
    auto me = std::static_pointer_cast<BlackMask>(self());
    engine::Tween::to(me, 1000, {{"alpha", 0}});
    std::weak_ptr<BlackMask> weak = me;
    engine::run().clock().callLater(
        1000,
        [weak] {
            if (auto m = weak.lock()) m->removeFromParent();
        },
        weak);
}

}  // namespace nimbleton
