/*
 * Lets the player pick one of three pets and passes the choice on. One listener on the screen
 * hears the presses, and pressed() tells a pet from the play button by the target's name. A pet
 * press moves the highlight and stores the static petId; play copies that to the shell and opens
 * the door screen.
 */
#include "game/code/MRoleSkin.h"

#include "engine/display/MovieClip.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<MRoleSkin*> MRoleSkin::instanse{nullptr};
engine::RunValue<int> MRoleSkin::petId{0};

MRoleSkin::MRoleSkin() { instanse = this; }

MRoleSkin::~MRoleSkin() {
    if (instanse == this) instanse = nullptr;
}

void MRoleSkin::construct() {
    addFrameScript(1, [this] { stop(); });
}

void MRoleSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    gotoAndStop(1);
    // A pet is pressed as a whole, whatever its parts are drawn with.
    for (const char* n : {"pet1", "pet2", "pet3"})
        if (auto pet = child<engine::DisplayObjectContainer>(n)) {
            pet->mouseChildren = false;
            if (auto s = std::dynamic_pointer_cast<engine::Sprite>(pet)) s->buttonMode = true;
        }
    if (auto play = child<engine::Sprite>("playBt")) {
        play->buttonMode = true;
        play->mouseChildren = false;
    }
    // pressed() can go by the target's name because mouseChildren is off above, which makes the
    // pet or the button the target and not a part inside it.
    press_ = listen(press::EVENT, [this](engine::Event& e) { pressed(e); });
}

void MRoleSkin::pressed(engine::Event& e) {
    auto* target = dynamic_cast<engine::DisplayObject*>(e.target);
    if (!target) return;
    const std::string& n = target->name;
    if (n.rfind("pet", 0) == 0 && n.size() >= 4) {
        // The fourth character gives the number: "pet2" yields 2, while "petMc" yields 'M' - '0' =
        // 29 and is turned away by the range check.
        int pet = n[3] - '0';
        if (pet < 1 || pet > 3) return;
        auto rect = child<engine::MovieClip>("choiseRect");
        if (!rect) return;
        rect->gotoAndStop(pet);
        rect->visible = true;
        petId = pet;
    } else if (n == "playBt") {
        press_.reset();
        removeFromParent();
        // Play before any choice in the run takes the first pet, so the games never see pet 0.
        if (petId == 0) petId = DEFAULT_PET;
        main::petId = petId;
        if (main::instanse) main::instanse->addGameContent("DoorSkin");
    }
}

}  // namespace nimbleton
