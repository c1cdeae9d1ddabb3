#include "game/code/LevelPlaceholder.h"

#include <algorithm>

#include "engine/display/MovieClip.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/main.h"

namespace nimbleton {

void LevelPlaceholder::construct() {
    addFrameScript(1, [this] {
        stop();
        press::on(getChildByName("homeBt"), this, "homeBt", [this](engine::Event&) {
            auto hold = self();
            press::off(getChildByName("homeBt"), this, "homeBt");
            main::levelId = 1;
            if (main::instanse) main::instanse->addGameContent("MRoleSkin");
            removeFromParent();
        });
    });
}

void LevelPlaceholder::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    if (auto pet = child<engine::MovieClip>("petMc")) pet->gotoAndStop(std::clamp<int>(main::petId, 1, 3));
}

}  // namespace nimbleton
