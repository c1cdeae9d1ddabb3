/*
 * Runs the cover from its placing to the pet choice. A press on play goes to playPressed(), which
 * either begins the advertisement wait or calls leaveStep() at once. The wait's callback is that
 * same leaveStep(), so both ways out share one exit.
 */
#include "game/code/KcSkin.h"

#include "game/ads/AdMobController.h"
#include "game/rating/RateBoxExample.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<KcSkin*> KcSkin::instanse{nullptr};

KcSkin::KcSkin() : wait_([this] { leaveStep(); }) { instanse = this; }

KcSkin::~KcSkin() {
    // A newer cover may already have taken the pointer, so it is cleared only while it still names
    // this one.
    if (instanse == this) instanse = nullptr;
}

void KcSkin::construct() {
    addFrameScript(1, [this] {
        stop();
        playPress_ = press::on(getChildByName("playBt"), [this](engine::Event&) { playPressed(); });
    });
}

void KcSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    gotoAndStop(1);
    main* shell = main::instanse;
    if (shell && shell->adMob && shell->adMob->isSupported() && shell->rateBox) {
        auto& rate = *shell->rateBox;
        if (rate.areRatingConditionsMet() && !rate.didRateCurrentVersion()) rate.showRatingDialog();
        // Counted after the check above, which therefore does not yet see this opening.
        rate.incrementEventCounter();
    }
}

void KcSkin::playPressed() {
    main* shell = main::instanse;
    if (left_ || wait_.waiting() || !shell) return;
    if (shell->adMob && shell->adMob->isSupported()) {
        wait_.begin(*shell);
    } else {
        leaveStep();
    }
}

void KcSkin::leaveStep() {
    // A second answer (or a second press) must not open a second pet choice.
    if (left_) return;
    left_ = true;
    main* shell = main::instanse;
    wait_.finish(shell);
    playPress_.reset();
    // From here on only the local shell pointer is used, so nothing below depends on the screen
    // still existing.
    removeFromParent();
    if (shell) shell->addGameContent("MRoleSkin");
}

}  // namespace nimbleton
