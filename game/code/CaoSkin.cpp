#include "game/code/CaoSkin.h"

#include "engine/core/Run.h"
#include "engine/time/Clock.h"
#include "game/code/SGame1.h"
#include "game/code/main.h"

namespace nimbleton {

void CaoSkin::construct() {
    // The animation waits for startE(); it loops once started, so frame 1 carries no stop.
    stop();
}

void CaoSkin::startE() {
    speedX = -5;
    start_ = engine::run().clock().after(main::random01() * 4000, [this] { play(); });
    moving_ = true;
    step_ = listen(engine::Event::ENTER_FRAME, [this](engine::Event&) { step(); });
}

void CaoSkin::removeE() {
    moving_ = false;
    step_.reset();
    start_.reset();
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
    if (SGame1::instanse) SGame1::instanse->addCount();
    gotoAndStop(1);
}

}  // namespace nimbleton
