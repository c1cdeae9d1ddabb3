#include "game/code/CaoSkin.h"

#include "engine/core/Run.h"
#include "engine/time/Clock.h"
#include "game/code/SGame1.h"
#include "game/code/main.h"

namespace nimbleton {

namespace {
const char* const kStep = "CaoSkin.step";
}

CaoSkin::~CaoSkin() {
    if (startCall_) engine::run().clock().cancel(startCall_);
}

void CaoSkin::construct() {
    // The animation waits for startE(); it loops once started, so frame 1 carries no stop.
    stop();
}

void CaoSkin::startE() {
    speedX = -5;
    if (startCall_) engine::run().clock().cancel(startCall_);
    std::weak_ptr<const void> guard = std::static_pointer_cast<const void>(self());
    startCall_ = engine::run().clock().callLater(
        main::random01() * 4000,
        [this] {
            startCall_ = 0;
            play();
        },
        guard);
    moving_ = true;
    addEventListener(engine::Event::ENTER_FRAME, {this, kStep}, [this](engine::Event&) { step(); });
}

void CaoSkin::removeE() {
    moving_ = false;
    removeEventListener(engine::Event::ENTER_FRAME, {this, kStep});
    if (startCall_) {
        engine::run().clock().cancel(startCall_);
        startCall_ = 0;
    }
}

void CaoSkin::step() {
    for (int i = 0; i < stepsPerFrame(); ++i) {
        x += speedX;
        if (x < WRAP_BELOW) x = WRAP_TO;
    }
    if (gameOver || !hitAim) return;
    auto hitRec = hitAim->getChildByName("hitRec");
    auto chong = getChildByName("chong");
    if (!hitRec || !chong) return;  // no insect on this frame of the animation
    if (!hitRec->hitTestObject(*chong)) return;
    gameOver = true;
    chong->visible = false;
    auto hold = self();
    if (SGame1::instanse) SGame1::instanse->addCount();
    gotoAndStop(1);
}

}  // namespace nimbleton
