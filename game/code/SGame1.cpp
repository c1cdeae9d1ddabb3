/*
 * Runs a catching game in which a net clip follows the pointer and a bar slides with each catch.
 * init() hands the net to the tufts as their hit target and starts them; catches come back through
 * addCount(). The fifth one reports to Game1, drops the pointer handlers and, half a second later,
 * shows the success clip and stops the tufts. dispose() also cancels that delayed step if the game
 * is closed before it runs.
 */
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

SGame1::SGame1() { instanse = this; }

SGame1::~SGame1() {
    // A newer game may already have taken the pointer, and the end of an older one must not clear
    // it.
    if (instanse == this) instanse = nullptr;
}

// Each catch moves the bar 263.5 / needed to the left: with 5 needed, one catch gives 402.75 -
// 52.7 = 350.05 and five give 139.25. needed must not be 0.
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
        // The net lies under the pointer; if it took mouse events, it would be the target of a
        // press in place of closeBt.
        tools->mouseEnabled = false;
        tools->mouseChildren = false;
    }
    pointer_.clear();
    pointer_ += listen(MouseEvent::MOUSE_DOWN, [this](Event& e) { onTap(e); });
    pointer_ += listen(MouseEvent::MOUSE_MOVE, [this](Event& e) { onMove(e); });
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
    // Equality lets completion run once, even if a further catch comes in before the tufts stop.
    if (count != NEEDED) return;
    if (Game1* game = Game1::instanse) {
        if (auto bt = game->child<engine::MovieClip>("btSG")) {
            bt->gotoAndStop(2);
            bt->mouseEnabled = false;
        }
    }
    if (Game1::instanse) Game1::instanse->addCount();
    SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
    pointer_.clear();
    // Clearing pointer_ also took away onTap(), which closed the game until now, so the button
    // gets a handler of its own.
    if (auto close = getChildByName("closeBt"))
        close_ = close->listen(MouseEvent::MOUSE_DOWN, [this](Event&) { dispose(); });
    finish_ = engine::run().clock().after(500, [this] {
        if (auto tools = clip("tools")) tools->visible = false;
        if (auto good = clip("goodMc")) {
            good->visible = true;
            good->gotoAndPlay(1);
        }
        if (auto bar = clip("bar")) bar->visible = false;
        stopTufts();
    });
}

// Runs a second time when a finished game is closed, so it has to work on tufts that are already
// stopped.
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
    disposed_ = true;
    pointer_.clear();
    close_.reset();
    finish_.reset();
    stopTufts();
    removeFromParent();
}

}  // namespace nimbleton
