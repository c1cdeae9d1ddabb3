#include "game/code/SGame3.h"

#include "engine/time/Tween.h"
#include "game/code/AnimalSkin.h"
#include "game/code/SGame1.h"
#include "game/code/SideGameHost.h"
#include "game/code/SoundPlayControl.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

engine::RunValue<SGame3*> SGame3::instanse{nullptr};

namespace {
const char* const kMove = "SGame3.move";
const char* const kClose = "SGame3.close";
}  // namespace

SGame3::SGame3() { instanse = this; }

SGame3::~SGame3() {
    if (instanse == this) instanse = nullptr;
}

void SGame3::construct() { init(); }

void SGame3::init() {
    if (auto good = clip("goodMc")) good->visible = false;
    if (auto close = getChildByName("closeBt"))
        close->addEventListener(MouseEvent::MOUSE_DOWN, {this, kClose}, [this](Event&) { dispose(); });
    if (auto tool = clip("tool")) {
        tool->mouseEnabled = false;
        tool->mouseChildren = false;
    }
    addEventListener(MouseEvent::MOUSE_MOVE, {this, kMove}, [this](Event& e) { onMove(e); });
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
            engine::Tween::to(inner, 500, {{"x", SGame1::barX(count, NEEDED)}});
        }
    }
    if (count != NEEDED) return;
    auto hold = self();
    SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
    if (auto tool = clip("tool")) tool->visible = false;
    removeEventListener(MouseEvent::MOUSE_MOVE, {this, kMove});
    if (auto good = clip("goodMc")) {
        good->visible = true;
        good->gotoAndPlay(1);
    }
    if (auto host = SideGameHost::game3().lock()) host->addCount(true);
}

void SGame3::dispose() {
    auto hold = self();
    disposed_ = true;
    if (auto con = clip("con")) {
        auto critters = con->children();  // each one leaves the area as it is disposed
        for (auto& c : critters)
            if (auto critter = std::dynamic_pointer_cast<AnimalSkin>(c)) critter->dispose();
    }
    removeEventListener(MouseEvent::MOUSE_MOVE, {this, kMove});
    if (auto close = getChildByName("closeBt"))
        close->removeEventListener(MouseEvent::MOUSE_DOWN, {this, kClose});
    removeFromParent();
}

}  // namespace nimbleton
