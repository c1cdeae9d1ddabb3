/*
 * Shows the win panel with the treated pet and, on the next button, raises the shared level and
 * opens the door screen.
 */
#include "game/code/WinSkin.h"

#include <algorithm>

#include "engine/display/MovieClip.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<WinSkin*> WinSkin::instanse{nullptr};

WinSkin::WinSkin() { instanse = this; }

WinSkin::~WinSkin() {
    // Compares first, so that destroying an older panel leaves a newer one's pointer in place.
    if (instanse == this) instanse = nullptr;
}

void WinSkin::construct() {
    addFrameScript(1, [this] {
        stop();
        nextBtPress_ = press::on(getChildByName("nextBt"), [this](engine::Event&) {
            // Drops the subscription first, so a second press cannot raise levelId twice.
            nextBtPress_.reset();
            ++main::levelId;
            if (main::instanse) main::instanse->addGameContent("DoorSkin");
            removeFromParent();
        });
    });
}

void WinSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    // The pet that was treated cheers on the panel.
    if (auto pet = child<engine::MovieClip>("petMc")) pet->gotoAndStop(std::clamp<int>(main::petId, 1, 3));
    SoundPlayControl::playSoundMethod("games", "LevelUpSound");
}

}  // namespace nimbleton
