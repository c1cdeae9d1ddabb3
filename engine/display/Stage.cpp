/*
 * Turns raw pointer and key input into events dispatched on display objects. A pointer call stores
 * the position, hit-tests for a target and dispatches there, while key events go to the stage
 * itself without bubbling. Between calls, pressed_ holds the press target until release and over_
 * weakly remembers what the pointer was last over.
 */
#include "engine/display/Stage.h"

namespace engine {

Stage::Stage() { name = "stage"; }
Stage::~Stage() = default;

std::shared_ptr<Stage> Stage::create() {
    auto s = std::make_shared<Stage>();
    s->setStage(s.get());
    return s;
}

DisplayObjectPtr Stage::objectUnderPointer(double px, double py) {
    Hit h = pointerHit(px, py);
    DisplayObject* t = h.target ? h.target : this;
    // A hit object that no shared_ptr owns cannot be locked, so the stage stands in. The stage
    // itself must be shared-owned, as create() makes it, or shared_from_this() throws.
    auto sp = t->weak_from_this().lock();
    return sp ? sp : shared_from_this();
}

void Stage::pointerDown(double px, double py) {
    mouseX = px;
    mouseY = py;
    updateOver(px, py);
    auto t = objectUnderPointer(px, py);
    pressed_ = t;
    MouseEvent e(MouseEvent::MOUSE_DOWN, px, py);
    t->dispatchEvent(e);
}

void Stage::pointerMove(double px, double py) {
    mouseX = px;
    mouseY = py;
    updateOver(px, py);
    auto t = objectUnderPointer(px, py);
    MouseEvent e(MouseEvent::MOUSE_MOVE, px, py);
    t->dispatchEvent(e);
}

void Stage::pointerUp(double px, double py) {
    mouseX = px;
    mouseY = py;
    auto t = objectUnderPointer(px, py);
    auto pressed = pressed_;
    // Cleared before dispatching, so listeners already see the pointer as up; the local copy keeps
    // the object alive for the click.
    pressed_.reset();
    MouseEvent up(MouseEvent::MOUSE_UP, px, py);
    t->dispatchEvent(up);
    // A click needs the press and the release on the same object.
    if (pressed && pressed == t) {
        MouseEvent click(MouseEvent::CLICK, px, py);
        pressed->dispatchEvent(click);
    }
    updateOver(px, py);
}

void Stage::updateOver(double px, double py) {
    auto now = objectUnderPointer(px, py);
    auto before = over_.lock();
    if (before == now) return;
    // Stored before the events go out, so a listener that re-enters compares against the new
    // object.
    over_ = now;
    if (before) {
        MouseEvent out(MouseEvent::MOUSE_OUT, px, py);
        out.relatedObject = now.get();
        before->dispatchEvent(out);
    }
    MouseEvent over(MouseEvent::MOUSE_OVER, px, py);
    over.relatedObject = before.get();
    now->dispatchEvent(over);
}

bool Stage::keyDown(int keyCode) {
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, keyCode);
    e.bubbles = false;
    return dispatchEvent(e);
}

bool Stage::keyUp(int keyCode) {
    KeyboardEvent e(KeyboardEvent::KEY_UP, keyCode);
    e.bubbles = false;
    return dispatchEvent(e);
}

}  // namespace engine
