/*
 * Carries a timed game from setUpCountdown() to one of its exits. Each timer tick lowers
 * totalTimes, and at zero the game leaves for the fail screen; winAfter() stops the ticks and
 * leaves for the win screen after a delay. On these ways out, as with the home button, the game is
 * disposed before main is asked for the next screen. ended_ keeps the countdown from starting
 * again once the game is over.
 */
#include "game/code/TreatmentGame.h"

#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "game/code/CountdownDisplay.h"
#include "game/code/Press.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

void TreatmentGame::construct() { timer = engine::Timer::create(1000, 0); }

// construct() must have run first, since it makes the timer.
void TreatmentGame::setUpCountdown() {
    CountdownDisplay::setFormat(*this);
    totalTimes = START_TIME;
    CountdownDisplay::show(*this, totalTimes);
    tick_ = timer->listen(Event::TIMER, [this](Event&) { onCountdown(); });
}

void TreatmentGame::startCountdown() {
    if (!ended_) timer->start();
}

void TreatmentGame::stopCountdown() { timer->stop(); }

void TreatmentGame::pauseGame() { stopCountdown(); }

void TreatmentGame::continueGame() {
    // A game that is over stays over, whatever the pause panel does.
    startCountdown();
}

void TreatmentGame::onCountdown() {
    --totalTimes;
    showCountdown();
    // showCountdown() has already run, so the tick from 1 to 0 is passed on to the display before
    // the game is lost.
    if (totalTimes > 0) return;
    stopCountdown();
    leaveFor("FailSkin");
}

void TreatmentGame::subscribeHome() {
    auto bt = getChildByName("mainBt");
    if (!bt) return;
    if (auto* s = dynamic_cast<engine::Sprite*>(bt.get())) s->buttonMode = true;
    home_ = bt->listen(press::EVENT, [this](Event&) {
        dispose();
        main::levelId = 1;
        if (main::instanse) main::instanse->addGameContent("MRoleSkin");
    });
}

bool TreatmentGame::reacts(const std::string& button) const {
    for (auto& [name, sub] : presses_)
        if (name == button) return sub.active();
    return false;
}

// Keeps at most one handle per child name: a new call replaces the old handle, which silences it.
// A null fn or a missing child stores an empty handle, so reacts() is then false.
void TreatmentGame::onPress(const std::string& childName, std::function<void()> fn) {
    engine::Subscription sub;
    if (fn) {
        if (auto bt = getChildByName(childName)) {
            if (auto* s = dynamic_cast<engine::Sprite*>(bt.get())) s->buttonMode = true;
            sub = bt->listen(press::EVENT, [fn = std::move(fn)](Event&) { fn(); });
        }
    }
    for (auto& [name, held] : presses_)
        if (name == childName) {
            held = std::move(sub);
            return;
        }
    presses_.emplace_back(childName, std::move(sub));
}

void TreatmentGame::beginDrag(std::function<void(engine::Point)> move,
                              std::function<void(engine::Point)> up) {
    // One drag at a time: a new one drops the handlers of the last. A release does not drop them
    // by itself, so the up callback has to call endDrag().
    drag_.clear();
    auto* st = stage();
    if (!st) return;
    auto local = [this](Event& e) {
        auto* me = dynamic_cast<MouseEvent*>(&e);
        return me ? globalToLocal({me->stageX, me->stageY}) : pointer();
    };
    drag_ +=
        st->listen(MouseEvent::MOUSE_MOVE, [move = std::move(move), local](Event& e) { move(local(e)); });
    drag_ += st->listen(MouseEvent::MOUSE_UP, [up = std::move(up), local](Event& e) { up(local(e)); });
}

engine::Point TreatmentGame::pointer() const {
    auto* st = stage();
    return st ? globalToLocal({st->mouseX, st->mouseY}) : engine::Point{};
}

void TreatmentGame::leaveFor(const std::string& screen) {
    dispose();
    if (main::instanse) main::instanse->addGameContent(screen);
}

void TreatmentGame::winAfter(double ms) {
    ended_ = true;
    // Stopped before the delay, so a level that is won cannot be lost afterwards.
    stopCountdown();
    tick_.reset();
    unsubscribeHome();
    win_ = engine::run().clock().after(ms, [this] { leaveFor("WinSkin"); });
}

// With a side game, roomEdge1 becomes visible, timerBoard and mainBt stay as they are, and the
// rest of the room gets alpha 0. Without one, the rest gets alpha 1, whatever value it had before.
void TreatmentGame::coverRoom(const engine::DisplayObjectPtr& side) {
    bool covered = side != nullptr;
    for (auto& c : children()) {
        if (c == side) continue;
        if (c->name == "roomTop" || c->name.rfind("roomEdge", 0) == 0) {
            c->visible = covered;
            continue;
        }
        bool above = c->name == "timerBoard" || c->name == "mainBt" || c->name.rfind("timeTxt", 0) == 0;
        // Transparent rather than hidden: the games read their children's visibility as state.
        if (!above) c->alpha = covered ? 0 : 1;
    }
}

void TreatmentGame::swap(const engine::MovieClipPtr& in, const std::string& showName,
                         const std::string& hideName) {
    if (!in) return;
    show(in->getChildByName(showName), true);
    show(in->getChildByName(hideName), false);
}

void TreatmentGame::dispose() {
    if (disposed_) return;
    // Both flags are set before the side game is closed, because closing it can call back into its
    // host: a nested dispose() then returns at once and startCountdown() does nothing.
    disposed_ = true;
    ended_ = true;
    drag_.clear();
    presses_.clear();
    home_.reset();
    win_.reset();
    stopCountdown();
    tick_.reset();
    disposeSideGame();
    removeFromParent();
}

}  // namespace nimbleton
