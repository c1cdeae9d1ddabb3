/*
 * Gives a note a random look and drift, then moves and shrinks it on each frame event until it
 * removes itself.
 */
#include "game/code/MUSICMc.h"

#include <cmath>

#include "game/code/main.h"

namespace nimbleton {

void MUSICMc::construct() {
    // With 5 frames and a random value of 0.9 this is 1 + floor(3.6) = 4.
    gotoAndStop(1 + int(std::floor(main::random01() * (totalFrames() - 1))));
    speedX_ = 5 * main::random01();
    speedY_ = 5 * main::random01();
    glow.enabled = true;
    glow.color = 0xFFFF00;
    glow.strength = 1;
    glow.blurX = 20;
    glow.blurY = 20;
    mouseEnabled = false;
    mouseChildren = false;
    step_ = listen(engine::Event::ENTER_FRAME, [this](engine::Event&) { step(); });
}

void MUSICMc::step() {
    x += speedX_;
    y -= speedY_;
    scaleX -= 0.02;
    scaleY -= 0.02;
    // A note that starts at scale 1 loses 0.02 a step and gets here after about 45 steps.
    if (scaleX < 0.1) {
        step_.reset();
        glow.enabled = false;
        removeFromParent();
    }
}

}  // namespace nimbleton
