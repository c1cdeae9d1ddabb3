#include "game/code/AnimalSkin.h"

#include <cmath>

#include "game/code/SGame3.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

namespace {
double randomSpeed() {
    int sign = main::random01() < 0.5 ? -1 : 1;
    return AnimalSkin::speedFor(sign, main::random01());
}
}  // namespace

void AnimalSkin::construct() {
    gotoAndStop(1 + int(std::floor((totalFrames() - 1) * main::random01())));
    buttonMode = true;
    mouseChildren = false;
}

void AnimalSkin::startM(const std::shared_ptr<engine::DisplayObjectContainer>& area) {
    area_ = area;
    moving_ = true;
    subs_.clear();
    subs_ += listen(Event::ENTER_FRAME, [this](Event&) { step(); });
    subs_ += listen(MouseEvent::MOUSE_DOWN, [this](Event& e) { onTap(e); });
    speedX = randomSpeed();
    speedY = randomSpeed();
}

void AnimalSkin::step() {
    x += speedX;
    y += speedY;
    auto area = area_.lock();
    auto rect = area ? area->getChildByName("rect") : nullptr;
    if (!rect) return;
    // Out past an edge, the speed turns back inside. A critter outside that is already heading
    // back keeps its way (a plain reversal could hold a slow critter outside for ever).
    if (x < 0)
        speedX = std::fabs(speedX);
    else if (x > rect->width())
        speedX = -std::fabs(speedX);
    if (y < 0)
        speedY = std::fabs(speedY);
    else if (y > rect->height())
        speedY = -std::fabs(speedY);
}

void AnimalSkin::onTap(Event&) {
    SoundPlayControl::playSoundMethod("games", "GoodSound");
    if (SGame3::instanse) SGame3::instanse->addCount();
    dispose();
}

void AnimalSkin::dispose() {
    moving_ = false;
    subs_.clear();
    removeFromParent();
}

}  // namespace nimbleton
