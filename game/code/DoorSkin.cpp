#include "game/code/DoorSkin.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/time/Clock.h"
#include "game/code/ChildrenMethod.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<DoorSkin*> DoorSkin::instanse{nullptr};

namespace {
const char* const kPressKey = "DoorSkin.door";
}

DoorSkin::DoorSkin() { instanse = this; }

DoorSkin::~DoorSkin() {
    if (delayed_) engine::run().clock().cancel(delayed_);
    if (instanse == this) instanse = nullptr;
}

void DoorSkin::construct() {
    addFrameScript(1, [this] { stop(); });
}

void DoorSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    level_ = main::levelId;
    if (auto hand = child<engine::DisplayObjectContainer>("handMc")) {
        hand->mouseEnabled = false;
        hand->mouseChildren = false;
        if (level_ >= 1 && level_ <= 4) hand->x = HAND_X[level_ - 1];
    }
    auto ms = child<engine::Sprite>("ms");
    if (!ms) return;
    ms->buttonMode = true;
    ChildrenMethod::child_childrenMouseEnabled(*ms);
    ChildrenMethod::childAllStop(*ms);
    ms->addEventListener(press::EVENT, {this, kPressKey}, [this](engine::Event& e) { doorPressed(e); });
}

void DoorSkin::doorPressed(engine::Event& e) {
    auto* door = dynamic_cast<engine::MovieClip*>(e.target);
    auto ms = getChildByName("ms");
    if (!door || !ms || door->parent() != ms.get() || door->name.size() < 2) return;
    int number = door->name[1] - '0';
    engine::log("[DoorSkin] door " + std::to_string(number) + ", level " + std::to_string(level_));
    if (number != level_) {
        SoundPlayControl::playSoundMethod("games", "ErrorSound");
        return;
    }
    ms->removeEventListener(press::EVENT, {this, kPressKey});
    SoundPlayControl::playSoundMethod("games", "DoorSound");
    door->gotoAndStop(door->totalFrames());
    std::weak_ptr<DoorSkin> weak = std::static_pointer_cast<DoorSkin>(self());
    delayed_ = engine::run().clock().callLater(
        OPEN_DELAY_MS,
        [weak] {
            auto me = weak.lock();
            if (!me) return;
            me->delayed_ = 0;
            if (main::instanse) main::instanse->addGameContent("LdSkin");
            me->removeFromParent();
        },
        weak);
}

}  // namespace nimbleton
