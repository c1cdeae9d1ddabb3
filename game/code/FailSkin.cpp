/*
 * Shows the fail screen, plays its sound and, on a press of the replay button, leads back to the
 * doors.
 */
#include "game/code/FailSkin.h"

#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<FailSkin*> FailSkin::instanse{nullptr};

FailSkin::FailSkin() { instanse = this; }

FailSkin::~FailSkin() {
    if (instanse == this) instanse = nullptr;
}

void FailSkin::construct() {
    addFrameScript(1, [this] {
        stop();
        replayBtPress_ = press::on(getChildByName("replayBt"), [this](engine::Event&) {
            replayBtPress_.reset();
            removeFromParent();
            // Set before DoorSkin is added, because its init() reads the level to place the hand
            // and choose the door that opens.
            main::levelId = 1;
            if (main::instanse) main::instanse->addGameContent("DoorSkin");
        });
    });
}

void FailSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    SoundPlayControl::playSoundMethod("games", "FailSound");
}

}  // namespace nimbleton
