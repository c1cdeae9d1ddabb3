#include "game/code/LdSkin.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/time/Clock.h"
#include "game/ads/AdMobController.h"
#include "game/code/ScreenPlace.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<LdSkin*> LdSkin::instanse{nullptr};
engine::RunValue<int> LdSkin::adCounter{0};

LdSkin::LdSkin() : wait_([this] { leaveStep(); }) { instanse = this; }

LdSkin::~LdSkin() {
    if (instanse == this) instanse = nullptr;
}

void LdSkin::construct() {
    addFrameScript(1, [this] { stop(); });
}

void LdSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    visible = true;
    inInit_ = true;
    adStep();
    inInit_ = false;
}

void LdSkin::adStep() {
    ++adCounter;
    main* shell = main::instanse;
    if (shell && shell->adMob && shell->adMob->isSupported() && adCounter % AD_EVERY == 0) {
        engine::log("Admob start");
        wait_.begin(*shell);
    } else {
        leaveStep();
    }
}

void LdSkin::leaveStep() {
    if (left_) return;
    left_ = true;
    main* shell = main::instanse;
    wait_.finish(shell);
    if (shell) shell->addGameContent("Game" + std::to_string(main::levelId));
    visible = false;
    removeFromParent();
    // Without an interstitial this runs inside init(), before the shell adds the screen to its
    // layer; the hidden screen then takes itself out again instead of staying there for the run.
    if (inInit_) {
        added_ = listen(engine::Event::ADDED, [this](engine::Event& e) {
            if (e.target != this) return;
            added_.reset();
            leave_ = engine::run().clock().after(0, [this] { removeFromParent(); });
        });
    }
}

}  // namespace nimbleton
