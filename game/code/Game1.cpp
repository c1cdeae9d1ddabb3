/*
 * Runs the first level as a set of pointer handlers around a few state fields. init() prepares the
 * art and starts the countdown; onDown() on a task button calls startTask(), which puts the tool
 * under the pointer and sets gameState and gameAimStr. While the button is held, onOver() counts
 * spots and picks up items, and onMove() carries the tool, bins items and wipes dirt. Releasing
 * the pointer ends the task but keeps its counts, so it can be taken up again. Finished tasks go
 * to addCount(), and dispose() ends the screen before the next one is added.
 */
#include "game/code/Game1.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/time/Tween.h"
#include "game/code/CountdownDisplay.h"
#include "game/code/SGame1.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::DisplayObject;
using engine::Event;
using engine::MouseEvent;
using engine::MovieClip;

engine::RunValue<Game1*> Game1::instanse{nullptr};

namespace {
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

DisplayObject* targetOf(Event& e) { return dynamic_cast<DisplayObject*>(e.target); }

engine::Point stagePoint(Event& e) {
    if (auto* me = dynamic_cast<MouseEvent*>(&e)) return {me->stageX, me->stageY};
    return {};
}
}  // namespace

Game1::Game1() { instanse = this; }

Game1::~Game1() {
    if (instanse == this) instanse = nullptr;
}

void Game1::construct() {
    dirt = engine::BitmapData::create(DIRT_WIDTH, DIRT_HEIGHT, true, 0);
    eraser = std::make_shared<engine::Shape>();
    timer = engine::Timer::create(1000, 0);
}

engine::MovieClipPtr Game1::toolPart(const std::string& name) const {
    auto t = tools();
    return t ? t->child<MovieClip>(name) : nullptr;
}

// Frame 2 is set when a task starts, and frame 1 when it is done or the pointer is released; if a
// part of the chain is absent, nothing changes.
void Game1::setBody(int frame) {
    auto pets = clip("pets");
    auto pet = pets ? pets->child<MovieClip>("pet") : nullptr;
    auto body = pet ? pet->child<MovieClip>("body") : nullptr;
    if (body) body->gotoAndStop(frame);
}

void Game1::init() {
    x = 0;
    y = 0;
    // The tool never takes the pointer: what lies under it must see every move.
    if (auto t = tools()) {
        t->visible = false;
        t->mouseEnabled = false;
        t->mouseChildren = false;
    }
    // Buttons, spots and items are the targets of the pointer, not the parts of their art.
    for (auto& c : children()) {
        auto mc = std::dynamic_pointer_cast<MovieClip>(c);
        if (mc &&
            (startsWith(mc->name, "bt") || mc->name == "mainBt" || mc->name == "mc1" || mc->name == "mc2"))
            mc->mouseChildren = false;
    }
    // A petId outside 1 to 3 is brought to the nearest end, so 0 shows pet 1.
    if (auto pets = clip("pets")) pets->gotoAndStop(std::clamp<int>(main::petId, 1, 3));
    buttonMode = true;
    if (auto sign = clip("workSignMc")) sign->visible = false;

    CountdownDisplay::setFormat(*this);
    totalTimes = START_TIME;
    CountdownDisplay::show(*this, totalTimes);

    pointer_.clear();
    pointer_ += listen(MouseEvent::MOUSE_DOWN, [this](Event& e) { onDown(e); });
    pointer_ += listen(MouseEvent::MOUSE_UP, [this](Event& e) { onUp(e); });
    pointer_ += listen(MouseEvent::MOUSE_OVER, [this](Event& e) { onOver(e); });
    pointer_ += listen(MouseEvent::MOUSE_OUT, [this](Event& e) { onOut(e); });
    tick_ = timer->listen(Event::TIMER, [this](Event& e) { onTick(e); });
    timer->start();
}

void Game1::pauseGame() { timer->stop(); }

void Game1::continueGame() {
    // A game that is over stays over, whatever the pause panel does.
    if (!ended_) timer->start();
}

// The timer fires once a second, so from 120 it is the 120th tick that shows 0 and loses the
// level.
void Game1::onTick(Event&) {
    --totalTimes;
    CountdownDisplay::show(*this, totalTimes);
    if (totalTimes > 0) return;
    dispose();
    if (main::instanse) main::instanse->addGameContent("FailSkin");
}

void Game1::onOver(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t || t == this) return;
    if (startsWith(t->name, "bt")) {
        // Grown by the same step that onOut() takes off again. The return keeps buttons out of the
        // task checks below.
        t->scaleX += 0.2;
        t->scaleY += 0.2;
        return;
    }
    // taskDone() and onUp() leave gameAimStr as it was, so this state is what keeps spots and
    // items from reacting between tasks.
    if (gameState == "normal") return;
    if (gameAimStr == "1" && t->name == "mc1") {
        if (auto* spot = dynamic_cast<MovieClip*>(t)) spot->play();
        SoundPlayControl::playSoundMethod("games", "ClickSound");
        ++count1;
        if (count1 == SPOTS) taskDone(1);
        // Each spot counts once.
        t->mouseEnabled = false;
    } else if (gameAimStr == "2" && !game2Sign && t->name == "mc2") {
        if (auto mov = toolPart("mov")) mov->play();
        // While this is set no second item can be picked up; it is cleared when the item is in the
        // bin or the pointer goes up.
        game2Sign = true;
        tool2AimMc = t->self();
        t->visible = false;
        mouseMoveSign = "pz";
        SoundPlayControl::playSoundMethod("games", "Game1Tool1Sound");
        if (auto pen = clip("penMc")) {
            engine::Tween::killTweensOf(pen.get());
            pen->x = BIN_OUT;
            engine::Tween::to(pen, 300, {{"x", BIN_IN}});
        }
    }
}

void Game1::onOut(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t || t == this || !startsWith(t->name, "bt")) return;
    t->scaleX -= 0.2;
    t->scaleY -= 0.2;
}

void Game1::onDown(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t || t == this) return;
    if (t->name == "mainBt") {
        dispose();
        main::levelId = 1;
        main::petId = 0;
        if (main::instanse) main::instanse->addGameContent("MRoleSkin");
        return;
    }
    if (!startsWith(t->name, "bt")) return;
    if (gameState == "onGame") return;
    SoundPlayControl::playSoundMethod("games", "ClickSound");
    // The name btTW2 gives TW here, and its fifth character gives task 2; names that begin with
    // btSG open the side game.
    std::string kind = t->name.substr(2, 2);
    if (kind == "SG") {
        sgame = engine::run().library().createAs<SGame1>("SGame1");
        if (!sgame) {
            engine::log("[Game1] the side game SGame1 cannot be made");
            return;
        }
        sgame->name = "SGame1";
        addChild(sgame);
        sgame->init();
    } else if (kind == "TW" && t->name.size() >= 5) {
        int task = t->name[4] - '0';
        if (task >= 1 && task <= 3) startTask(task);
    }
}

void Game1::startTask(int task) {
    gameState = "onGame";
    gameAimStr = std::to_string(task);
    if (auto bt = clip("btTW" + gameAimStr)) bt->visible = false;
    if (auto sign = clip("workSignMc")) {
        sign->visible = true;
        sign->gotoAndStop(task);
    }
    if (auto t = tools()) {
        t->gotoAndStop(task);
        t->visible = true;
        // Taken from the stage's pointer, so the tool appears under the finger at once, before the
        // first move event arrives.
        if (auto* st = stage()) {
            engine::Point p = globalToLocal({st->mouseX, st->mouseY});
            t->x = p.x;
            t->y = p.y;
        }
    }
    setBody(2);
    // Done once only: the dirt clip is drawn into the bitmap and removed, and a later start of
    // task 3 goes on with the partly wiped picture.
    if (task == 3 && !wtDone) {
        wtDone = true;
        auto wt = clip("wtMc");
        auto box = child<engine::DisplayObjectContainer>("wtBox");
        if (wt) {
            dirt->draw(*wt);
            wt->removeFromParent();
        }
        if (box) box->addChildAt(std::make_shared<engine::Bitmap>(dirt), 0);
    }
    subscribeMoves();
}

void Game1::subscribeMoves() {
    moves_ = listen(MouseEvent::MOUSE_MOVE, [this](Event& e) { onMove(e); });
}

void Game1::unsubscribeMoves() { moves_.reset(); }

void Game1::onMove(Event& e) {
    engine::Point sp = stagePoint(e);
    if (auto t = tools()) {
        engine::Point p = globalToLocal(sp);
        t->x = p.x;
        t->y = p.y;
    }
    // While an item is carried the move ends in this block, so it cannot count as a wipe. The rect
    // children of tool and bin decide the hit, not their whole art.
    if (mouseMoveSign == "pz") {
        auto t = tools();
        auto rect = t ? t->getChildByName("rect") : nullptr;
        auto pen = clip("penMc");
        auto penRect = pen ? pen->getChildByName("rect") : nullptr;
        if (rect && penRect && rect->hitTestObject(*penRect)) {
            mouseMoveSign.clear();
            game2Sign = false;
            tool2AimMc = nullptr;  // the item stays hidden: it is in the bin
            pen->nextFrame();
            if (auto mov = toolPart("mov")) mov->gotoAndStop(1);
            engine::Tween::killTweensOf(pen.get());
            engine::Tween::to(pen, 1000, {{"x", BIN_OUT}});
            ++count2;
            if (count2 == ITEMS) taskDone(2);
        }
        return;
    }
    auto box = getChildByName("wtBox");
    if (gameAimStr == "3" && gameState == "onGame" && box && targetOf(e) == box.get()) wipeAt(sp.x, sp.y);
}

void Game1::wipeAt(double sx, double sy) {
    auto cover = child<engine::Sprite>("wtSpBg");
    auto box = getChildByName("wtBox");
    // Both share the picture's origin; the point is taken before they may leave the game.
    engine::Point p = cover ? cover->globalToLocal({sx, sy}) : engine::Point{sx, sy};
    ++wtMoveCount;
    // The limit counts moves, not cleared area, so the 25th counted move takes away whatever dirt
    // is left.
    if (wtMoveCount >= WIPE_MOVES) {
        if (box) box->removeFromParent();
        if (cover) cover->removeFromParent();
        taskDone(3);
    }
    if (cover) {
        // An invisible fill that still catches the pointer: moves over a wiped place stop here
        // and no longer reach wtBox.
        cover->graphics.beginFill(0xFFFFFF, 0);
        // Lies within the rectangle cleared below: for p at 200, 300 the cover spans x 130 to 280
        // and y 250 to 360, the cleared part x 120 to 280 and y 240 to 360.
        cover->graphics.drawRect(p.x - 70, p.y - 50, 150, 110);
        cover->graphics.endFill();
    }
    engine::Rect wiped{p.x - 80, p.y - 60, 160, 120};
    eraser->graphics.beginFill(0x000000, 1);
    eraser->graphics.drawRect(wiped.x, wiped.y, wiped.width, wiped.height);
    eraser->graphics.endFill();
    // The eraser shape is opaque and what it covered before is transparent already, so erasing
    // the whole shape again comes down to clearing its newest rectangle.
    dirt->eraseRect(wiped);
}

// A release may come in mid-slide, so the tween is ended before x is set; otherwise it would move
// the bin on afterwards.
void Game1::binOutNow() {
    if (auto pen = clip("penMc")) {
        engine::Tween::killTweensOf(pen.get());
        pen->x = BIN_OUT;
    }
}

void Game1::onUp(Event&) {
    if (game2Sign && tool2AimMc) tool2AimMc->visible = true;  // not brought in: back to its place
    game2Sign = false;
    tool2AimMc = nullptr;
    mouseMoveSign.clear();
    auto t = tools();
    // startTask() sets the tool's frame to the task number, so frame 2 means the item tool, whose
    // mov part goes back to its first frame.
    if (t && t->currentFrame() == 2)
        if (auto mov = toolPart("mov")) mov->gotoAndStop(1);
    for (int i = 1; i <= 3; ++i)
        if (auto bt = clip("btTW" + std::to_string(i))) bt->visible = true;
    gameState = "normal";
    binOutNow();
    if (t) t->visible = false;
    if (auto sign = clip("workSignMc")) sign->visible = false;
    setBody(1);
    unsubscribeMoves();
}

void Game1::taskDone(int task) {
    // The pointer may still be down at this point; with the state back to normal, passing over
    // more spots or items does nothing until a new task starts.
    gameState = "normal";
    if (auto t = tools()) t->visible = false;
    setBody(1);
    unsubscribeMoves();
    if (auto bt = clip("btTW" + std::to_string(task))) {
        bt->gotoAndStop(2);
        bt->visible = true;
        // A finished task cannot be started again from its button, so its part is not counted
        // twice.
        bt->mouseEnabled = false;
    }
    SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
    addCount();
}

void Game1::addCount() {
    if (ended_) return;
    ++totalCount;
    if (totalCount < PARTS) return;
    ended_ = true;
    // The screen stays up for another second, so the pointer is shut out to keep the home button
    // and the others from acting meanwhile.
    mouseEnabled = false;
    mouseChildren = false;
    // Stopped before the delay, so a level that is won cannot be lost afterwards.
    timer->stop();
    tick_.reset();
    unsubscribeMoves();
    win_ = engine::run().clock().after(1000, [this] {
        dispose();
        if (main::instanse) main::instanse->addGameContent("WinSkin");
    });
}

// Reached from the home button, the countdown and the win delay; the flag makes a second call do
// nothing. ended_ is set as well, so that continueGame() cannot start the timer again.
void Game1::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ended_ = true;
    if (sgame) sgame->dispose();
    pointer_.clear();
    unsubscribeMoves();
    timer->stop();
    tick_.reset();
    win_.reset();
    if (auto pen = clip("penMc")) engine::Tween::killTweensOf(pen.get());
    removeFromParent();
}

}  // namespace nimbleton
