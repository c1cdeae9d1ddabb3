/*
 * Shows the chosen pet and wires the home button, whose press resets the level number, opens the
 * pet choice and removes this screen.
 */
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
        homeBtPress_ = press::on(getChildByName("homeBt"), [this](engine::Event&) {
            homeBtPress_.reset();
            main::levelId = 1;
            if (main::instanse) main::instanse->addGameContent("MRoleSkin");
            removeFromParent();
        });
    });
}

void LevelPlaceholder::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    // The clamp keeps the frame valid: an id of 0 shows frame 1, an id of 5 frame 3.
    if (auto pet = child<engine::MovieClip>("petMc")) pet->gotoAndStop(std::clamp<int>(main::petId, 1, 3));
}

}  // namespace nimbleton
