#include "game/code/SGame2.h"

#include "engine/display/Stage.h"
#include "game/code/Game2.h"
#include "game/code/SoundPlayControl.h"

namespace nimbleton {

using engine::DisplayObject;
using engine::Event;
using engine::MouseEvent;
using engine::MovieClip;

namespace {
bool isItem(const std::string& name) { return name.size() >= 3 && name.rfind("wp", 0) == 0; }
bool draggable(const std::string& name) { return isItem(name) && name[2] != '0'; }

// One endless strip: the leader moves left, the other part follows right after the leader's
// right edge, and the lead changes hands once the leader is out past its limit.
struct StripRule {
    double gapAfter;  // gap behind the leader
    double limit;     // the leader gives up the lead below this x
};

void stepStrip(MovieClip* strip, const char* first, const char* second, bool& firstLeads, StripRule whenFirst,
               StripRule whenSecond) {
    if (!strip) return;
    auto a = strip->getChildByName(first);
    auto b = strip->getChildByName(second);
    if (!a || !b) return;
    auto& lead = firstLeads ? a : b;
    auto& other = firstLeads ? b : a;
    const StripRule& rule = firstLeads ? whenFirst : whenSecond;
    lead->x -= SGame2::STRIP_SPEED;
    other->x = lead->x + lead->width() + rule.gapAfter;
    if (lead->x < rule.limit) firstLeads = !firstLeads;
}
}  // namespace

void SGame2::init() {
    if (auto good = clip("goodMc")) good->visible = false;
    if (auto con = clip("con"))
        for (auto& c : con->children())
            if (auto mc = std::dynamic_pointer_cast<MovieClip>(c)) mc->stop();
    if (auto mouse = clip("mouseMc")) {
        mouse->visible = false;
        mouse->mouseEnabled = false;
        mouse->mouseChildren = false;
    }
    // The items are the targets of presses, not the parts of their art.
    for (const char* name : {"mc", "md"})
        if (auto strip = clip(name))
            for (auto& part : strip->children())
                if (auto pc = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(part))
                    for (auto& item : pc->children())
                        if (auto ic = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(item))
                            if (isItem(ic->name)) ic->mouseChildren = false;
    play_.clear();
    play_ += listen(MouseEvent::MOUSE_DOWN, [this](Event& e) { onDown(e); });
    play_ += listen(MouseEvent::MOUSE_OVER, [this](Event& e) { onOver(e); });
    play_ += listen(MouseEvent::MOUSE_OUT, [this](Event& e) { onOut(e); });
    play_ += listen(Event::ENTER_FRAME, [this](Event&) { moveStrips(); });
}

void SGame2::moveStrips() {
    stepStrip(clip("mc").get(), "mc1", "mc2", sign1, {10, -1133}, {30, -1051});
    stepStrip(clip("md").get(), "md1", "md2", sign2, {10, -1098}, {10, -1112});
}

void SGame2::onDown(Event& e) {
    auto* t = dynamic_cast<DisplayObject*>(e.target);
    if (!t) return;
    if (t->name == "closeBt") {
        dispose();
        return;
    }
    if (!draggable(t->name)) return;
    auto mouse = clip("mouseMc");
    auto* me = dynamic_cast<MouseEvent*>(&e);
    if (!mouse || !me || !stage()) return;
    mouse->gotoAndStop(t->name[2] - '0');
    engine::Point p = globalToLocal({me->stageX, me->stageY});
    mouse->x = p.x;
    mouse->y = p.y;
    mouse->visible = true;
    mouse->startDrag(true);
    dragging_ = true;
    // The release ends the drag wherever it lands: the picture sits under the finger, and a
    // release that a frame's drag step has not caught up with must not leave it hanging.
    // The handle is a member: a side game that goes silences it, and the stage outlives it.
    drop_ = stage()->listen(MouseEvent::MOUSE_UP, [this](Event& ev) { onDrop(ev); });
}

void SGame2::endDrag() {
    drop_.reset();
    dragging_ = false;
    if (auto mouse = clip("mouseMc")) mouse->stopDrag();
}

void SGame2::onDrop(Event& e) {
    auto mouse = clip("mouseMc");
    endDrag();
    if (!mouse) return;
    if (auto* me = dynamic_cast<MouseEvent*>(&e)) {
        engine::Point p = globalToLocal({me->stageX, me->stageY});
        mouse->x = p.x;
        mouse->y = p.y;
    }
    auto con = clip("con");
    auto target = con ? con->child<MovieClip>("con" + std::to_string(mouse->currentFrame())) : nullptr;
    if (target && mouse->hitTestObject(*target) && target->currentFrame() == 1) {
        target->gotoAndStop(2);
        ++count;
        SoundPlayControl::playSoundMethod("games", "GoodSound");
        if (count == TARGETS) {
            SoundPlayControl::playSoundMethod("games", "WorkDoneSound");
            if (auto good = clip("goodMc")) {
                good->visible = true;
                good->gotoAndPlay(1);
            }
            if (Game2::instanse) Game2::instanse->addCount(true);
            unsubscribePlay();
            if (auto close = getChildByName("closeBt"))
                close_ = close->listen(MouseEvent::MOUSE_DOWN, [this](Event&) { dispose(); });
        }
    }
    mouse->visible = false;
}

void SGame2::onOver(Event& e) {
    auto* t = dynamic_cast<DisplayObject*>(e.target);
    if (t && isItem(t->name)) t->scaleX = t->scaleY = 1.1;
}

void SGame2::onOut(Event& e) {
    auto* t = dynamic_cast<DisplayObject*>(e.target);
    if (t && isItem(t->name)) t->scaleX = t->scaleY = 1;
}

void SGame2::unsubscribePlay() { play_.clear(); }

void SGame2::dispose() {
    if (disposed_) return;
    disposed_ = true;
    unsubscribePlay();
    endDrag();
    close_.reset();
    removeFromParent();
    if (Game2::instanse) Game2::instanse->upDateTimer();
}

}  // namespace nimbleton
