#include "game/code/SGame1.h"

#include <algorithm>

#include "engine/core/Run.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"
#include "game/code/CaoSkin.h"
#include "game/code/Game1.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

engine::RunValue<SGame1*> SGame1::instanse{nullptr};

namespace {
const char* const kTap = "SGame1.tap";
const char* const kMove = "SGame1.move";
const char* const kClose = "SGame1.close";
}  // namespace

SGame1::SGame1() { instanse = this; }

SGame1::~SGame1() {
    if (instanse == this) instanse = nullptr;
    if (finishCall_) engine::run().clock().cancel(finishCall_);
}

double SGame1::barX(int count, int needed) { return 402.75 - (402.0 - 138.5) / needed * count; }

void SGame1::init() {
    if (auto good = clip("goodMc")) good->visible = false;
    if (auto con = clip("con")) {
        double home = con->y;
        con->y = home - 1000;
        engine::Tween::to(con, 1000, {{"y", home}});
        con->gotoAndStop(std::clamp<int>(main::petId, 1, 3));
        auto tools = clip("tools");
        for (auto& c : con->children()) {
            if (auto tuft = std::dynamic_pointer_cast<CaoSkin>(c)) {
                tuft->hitAim = tools;
                tuft->startE();
            }
        }
    }
    if (auto tools = clip("tools")) {
        tools->mouseEnabled = false;
        tools->mouseChildren = false;
    }
    addEventListener(MouseEvent::MOUSE_DOWN, {this, kTap}, [this](Event& e) { onTap(e); });
    addEventListener(MouseEvent::MOUSE_MOVE, {this, kMove}, [this](Event& e) { onMove(e); });
}

void SGame1::onTap(Event& e) {
    auto* t = dynamic_cast<engine::DisplayObject*>(e.target);
    if (t && t->name == "closeBt") {
        dispose();
        return;
    }
    if (auto tools = clip("tools")) tools->play();
    SoundPlayControl::playSoundMethod("games", "Sgame1Sound");
}

void SGame1::onMove(Event& e) {
    auto* me = dynamic_cast<MouseEvent*>(&e);
    auto tools = clip("tools");
    if (!me || !tools) return;
    auto* parent = tools->parent();
    engine::Point p =
        parent ? parent->globalToLocal({me->stageX, me->stageY}) : engine::Point{me->stageX, me->stageY};
    tools->x = p.x;
    tools->y = p.y;
}

void SGame1::addCount() {
    ++count;
    if (auto bar = clip("bar")) {
        if (auto inner = bar->getChildByName("bar")) {
            engine::Tween::killTweensOf(inner.get());
            engine::Tween::to(inner, 500, {{"x", barX(count, NEEDED)}});
        }
    }
    if (count != NEEDED) return;
    if (Game1* game = Game1::instanse) {
        if (auto bt = game->child<engine::MovieClip>("btSG")) {
            bt->gotoAndStop(2);
            bt->mouseEnabled = false;
        }
    }
    auto hold = self();
    if (Game1::instanse) Game1::instanse->addCount();
    SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
    removeEventListener(MouseEvent::MOUSE_DOWN, {this, kTap});
    removeEventListener(MouseEvent::MOUSE_MOVE, {this, kMove});
    if (auto close = getChildByName("closeBt"))
        close->addEventListener(MouseEvent::MOUSE_DOWN, {this, kClose}, [this](Event&) { dispose(); });
    std::weak_ptr<const void> guard = std::static_pointer_cast<const void>(self());
    finishCall_ = engine::run().clock().callLater(
        500,
        [this] {
            finishCall_ = 0;
            if (auto tools = clip("tools")) tools->visible = false;
            if (auto good = clip("goodMc")) {
                good->visible = true;
                good->gotoAndPlay(1);
            }
            if (auto bar = clip("bar")) bar->visible = false;
            stopTufts();
        },
        guard);
}

void SGame1::stopTufts() {
    auto con = clip("con");
    if (!con) return;
    for (auto& c : con->children()) {
        if (auto tuft = std::dynamic_pointer_cast<CaoSkin>(c)) {
            tuft->hitAim = nullptr;
            tuft->removeE();
        }
    }
}

void SGame1::dispose() {
    auto hold = self();
    disposed_ = true;
    removeEventListener(MouseEvent::MOUSE_DOWN, {this, kTap});
    removeEventListener(MouseEvent::MOUSE_MOVE, {this, kMove});
    if (auto close = getChildByName("closeBt"))
        close->removeEventListener(MouseEvent::MOUSE_DOWN, {this, kClose});
    if (finishCall_) {
        engine::run().clock().cancel(finishCall_);
        finishCall_ = 0;
    }
    stopTufts();
    removeFromParent();
}

}  // namespace nimbleton
