/*
 * Runs a side game in which a tool clip follows the pointer and critters are caught one by one.
 * init() starts the critters a1 to a8 and may run twice, so it subscribes only where no handle is
 * active. Catches come back through addCount(), and the eighth shows the success clip and reports
 * to Game3. dispose() works before or after completion and disposes the critters along with the
 * game.
 */
#include "game/code/SGame3.h"

#include "engine/time/Tween.h"
#include "game/code/AnimalSkin.h"
#include "game/code/Game3.h"
#include "game/code/SGame1.h"
#include "game/code/SoundPlayControl.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

engine::RunValue<SGame3*> SGame3::instanse{nullptr};

SGame3::SGame3() { instanse = this; }

SGame3::~SGame3() {
    if (instanse == this) instanse = nullptr;
}

void SGame3::construct() { init(); }

void SGame3::init() {
    if (auto good = clip("goodMc")) good->visible = false;
    // The second run (from Game3, after adding it) keeps the handles of the first.
    if (!close_.active())
        if (auto close = getChildByName("closeBt"))
            close_ = close->listen(MouseEvent::MOUSE_DOWN, [this](Event&) { dispose(); });
    if (auto tool = clip("tool")) {
        tool->mouseEnabled = false;
        tool->mouseChildren = false;
    }
    // Of two init() runs only the first subscribes here, and a finished or closed game does not
    // get its pointer handler back.
    if (!move_.active() && !complete() && !disposed_)
        move_ = listen(MouseEvent::MOUSE_MOVE, [this](Event& e) { onMove(e); });
    auto con = clip("con");
    if (!con) return;
    for (int i = 1; i <= NEEDED; ++i)
        if (auto critter = con->child<AnimalSkin>("a" + std::to_string(i))) critter->startM(con);
}

void SGame3::onMove(Event& e) {
    auto* me = dynamic_cast<MouseEvent*>(&e);
    auto tool = clip("tool");
    if (!me || !tool) return;
    auto* parent = tool->parent();
    engine::Point p =
        parent ? parent->globalToLocal({me->stageX, me->stageY}) : engine::Point{me->stageX, me->stageY};
    tool->x = p.x;
    tool->y = p.y;
}

void SGame3::addCount() {
    ++count;
    if (auto bar = clip("bar")) {
        if (auto inner = bar->getChildByName("bar")) {
            engine::Tween::killTweensOf(inner.get());
            // With 8 needed the bar moves 32.9375 per catch: from 402.75 to 369.8125 after the
            // first and to 139.25 after the eighth.
            engine::Tween::to(inner, 500, {{"x", SGame1::barX(count, NEEDED)}});
        }
    }
    if (count != NEEDED) return;
    SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
    if (auto tool = clip("tool")) tool->visible = false;
    // Only the move handler goes; close_ stays active so that the finished game can still be
    // closed.
    move_.reset();
    if (auto good = clip("goodMc")) {
        good->visible = true;
        good->gotoAndPlay(1);
    }
    if (Game3::instanse) Game3::instanse->addCount(true);
}

void SGame3::dispose() {
    disposed_ = true;
    if (auto con = clip("con")) {
        auto critters = con->children();  // each one leaves the area as it is disposed
        for (auto& c : critters)
            if (auto critter = std::dynamic_pointer_cast<AnimalSkin>(c)) critter->dispose();
    }
    move_.reset();
    close_.reset();
    removeFromParent();
}

}  // namespace nimbleton
