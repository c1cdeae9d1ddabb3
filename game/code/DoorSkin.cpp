/*
 * Lets the player open one door, the one whose number equals main::levelId. init() places the hand
 * and starts listening for presses on ms; doorPressed() compares the pressed door with the level
 * and either shakes it or opens it. The opening ends in a delayed call that adds LdSkin and then
 * takes this screen away.
 */
#include "game/code/DoorSkin.h"

#include <cmath>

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

DoorSkin::DoorSkin() { instanse = this; }

DoorSkin::~DoorSkin() {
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
    press_ = ms->listen(press::EVENT, [this](engine::Event& e) { doorPressed(e); });
}

void DoorSkin::shake(const engine::DisplayObjectPtr& door) {
    // A short shake says "not this one" to a child who cannot read; a second press starts it again.
    if (auto last = shaken_.lock()) last->x = shakeHome_;
    shaken_ = door;
    // Read only after a door still shaking has been put back above, else its displaced x would
    // become the new home.
    shakeHome_ = door->x;
    double start = engine::run().clock().nowMs();
    shakeTick_ = engine::run().clock().tick([this, start] {
        auto d = shaken_.lock();
        double t = (engine::run().clock().nowMs() - start) / SHAKE_MS;
        if (!d || t >= 1) {
            if (d) d->x = shakeHome_;
            shakeTick_.reset();
            return;
        }
        // The swing fades from 12 units to 0 in three full waves: at 100 ms t is 0.25, the sine is
        // -1, and the door stands 9 units left of its home.
        d->x = shakeHome_ + 12 * (1 - t) * std::sin(t * 6 * M_PI);
    });
}

void DoorSkin::doorPressed(engine::Event& e) {
    auto* door = dynamic_cast<engine::MovieClip*>(e.target);
    auto ms = getChildByName("ms");
    if (!door || !ms || door->parent() != ms.get() || door->name.size() < 2) return;
    // A second character of '3' gives 3, so door numbers have one digit.
    int number = door->name[1] - '0';
    engine::log("[DoorSkin] door " + std::to_string(number) + ", level " + std::to_string(level_));
    if (number != level_) {
        SoundPlayControl::playSoundMethod("games", "ErrorSound");
        shake(std::static_pointer_cast<engine::DisplayObject>(door->self()));
        return;
    }
    // Ends the listening, so that no second press can start the opening again during the delay.
    press_.reset();
    SoundPlayControl::playSoundMethod("games", "DoorSound");
    door->gotoAndStop(door->totalFrames());
    open_ = engine::run().clock().after(OPEN_DELAY_MS, [this] {
        if (main::instanse) main::instanse->addGameContent("LdSkin");
        removeFromParent();
    });
}

}  // namespace nimbleton
