/*
 * Builds an arithmetic task on library art and judges each press on it. The constructor puts up
 * the art, starts listening for presses and writes the first task; a press then goes to answer(),
 * which compares the number on the pressed button with result. Both task forms work alike: they
 * set result, write the question, fill the six buttons with random numbers and let placeResult()
 * write over one of them. Without the art, no press is heard and the text helpers return null, so
 * the writes are skipped.
 */
#include "game/privacy/elements/VelParentsTask.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "game/privacy/GM.h"

namespace nimbleton {

namespace {

// The fraction is cut off, so with a random value of 0.5 draw(1, 9) gives trunc(5.5) = 5. As long
// as the random value stays below 1, from + span itself is not reached.
int draw(double from, double span) { return static_cast<int>(std::trunc(from + span * GM::random())); }

}  // namespace

VelParentsTask::VelParentsTask() {
    mc = engine::run().library().createAs<engine::MovieClip>("McParentsTask");
    if (!mc) {
        engine::log("[VelParentsTask] the art \"McParentsTask\" is not in the library");
        return;
    }
    mc->stop();
    addChild(mc);
    if (auto w = field("txt_wrong")) w->visible = false;
    for (int i = 0; i < ANSWERS; ++i) {
        // The text lets the mouse through, so that the press lands on the button clip around it;
        // answer() accepts nothing but a clip as the target.
        if (auto t = answerField(i)) t->mouseEnabled = false;
    }
    listeners_ += mc->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event& e) {
        answer(dynamic_cast<engine::DisplayObject*>(e.target));
    });
    productTask();
}

engine::TextFieldPtr VelParentsTask::field(const std::string& name) const {
    return mc ? mc->child<engine::TextField>(name) : nullptr;
}

engine::TextFieldPtr VelParentsTask::answerField(int i) const {
    if (!mc) return nullptr;
    auto b = mc->child<engine::DisplayObjectContainer>("b" + std::to_string(i));
    return b ? b->child<engine::TextField>("txt") : nullptr;
}

void VelParentsTask::setVersion(int v) {
    version_ = v;
    makeTask();
}

void VelParentsTask::makeTask() {
    if (version_ == 2) {
        missingNumberTask();
    } else {
        productTask();
    }
}

void VelParentsTask::productTask() {
    const int l = draw(1, 9), r = draw(1, 9);
    result = l * r;
    auto task = field("txt_task"), x = field("txt_X");
    if (task) task->setText(std::to_string(l) + " x " + std::to_string(r) + " = ");
    if (x) x->setText("");
    if (task && x) task->y = x->y - 35;
    for (int i = ANSWERS - 1; i >= 0; --i) {
        int n = draw(0, 100);
        if (auto t = answerField(i)) t->setText(std::to_string(n));
    }
    // Has to follow the loop, which would otherwise write a random number over the right answer.
    placeResult();
}

// The number to find is drawn first and the larger one starts from it, so the difference shown is
// not negative. With r = 20 and a random value of 0.5, l is trunc(39.5) = 39, the task reads "39 -
// X = 19" and result is 20.
void VelParentsTask::missingNumberTask() {
    const int r = draw(11, 50);
    const int l = draw(r, 39);
    result = r;
    auto task = field("txt_task"), x = field("txt_X");
    if (task) task->setText(std::to_string(l) + " - " + "X" + " = " + std::to_string(l - r));
    if (x) x->setText("X=?");
    if (task && x) task->y = x->y - 70;
    for (int i = ANSWERS - 1; i >= 0; --i) {
        int n = 11 + draw(0, 89);
        if (auto t = answerField(i)) t->setText(std::to_string(n));
    }
    placeResult();
}

void VelParentsTask::placeResult() {
    const int i = draw(0, ANSWERS);
    if (auto t = answerField(i)) t->setText(std::to_string(result));
}

void VelParentsTask::answer(engine::DisplayObject* pressed) {
    auto* clip = dynamic_cast<engine::MovieClip*>(pressed);
    if (!clip) return;
    auto t = clip->child<engine::TextField>("txt");
    if (!t) return;
    // What counts is the number shown, not the button chosen by placeResult(), so a random number
    // that happens to equal result is right as well.
    if (textToNumber(t->text()) == result) {
        state = RIGHT;
        return;
    }
    ++errorK;
    // With errorMax at 2, the first wrong press makes errorK 1 and brings a new task; the second
    // makes it 2, which ends the tries and leaves the task as it stands.
    if (errorK < errorMax) {
        state = WRONG_AGAIN;
        if (auto w = field("txt_wrong")) w->visible = true;
        makeTask();
    } else {
        state = WRONG_END;
    }
}

void VelParentsTask::dispose() {
    if (disposed()) return;
    if (mc) {
        // The press listener holds this, so it goes before the art is let go.
        listeners_.clear();
        mc->removeFromParent();
        mc.reset();
    }
    VelEf::dispose();
}

const ScriptMembers<VelParentsTask>& VelParentsTask::scriptMembers() {
    static const ScriptMembers<VelParentsTask> members = {
        {"version", [](VelParentsTask& t, const ScriptValue& v) { t.setVersion(asInt(v)); }, {}, {}},
        intMember<VelParentsTask>("errorMax", &VelParentsTask::errorMax),
        intMember<VelParentsTask>("errorK", &VelParentsTask::errorK),
        intMember<VelParentsTask>("state", &VelParentsTask::state),
        intMember<VelParentsTask>("result", &VelParentsTask::result, false),
        objectMember<VelParentsTask>("mc", &VelParentsTask::mc),
    };
    return members;
}

}  // namespace nimbleton
