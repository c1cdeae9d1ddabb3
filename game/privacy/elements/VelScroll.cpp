/*
 * Runs a year wheel from presses and frames. Nothing is built until the element first reaches the
 * stage; prepare() then adds the art, the listeners and the starting year. Presses only choose a
 * mode, and tick() turns that mode into a running sum on each frame, calling step() when the sum
 * passes SENSITIVITY either way. step() changes yearUser, holds it at yearLimit_ and redraws the
 * three lines.
 */
#include "game/privacy/elements/VelScroll.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"

namespace nimbleton {

VelScroll::VelScroll() {
    // Read here as well as in prepare(), because a script may set yearUser or ask for userAge
    // before the element is on the stage.
    yearLimit_ = engine::run().device().currentYear();
    listeners_ += listen(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) { prepare(); });
}

VelScroll::~VelScroll() = default;

void VelScroll::prepare() {
    // Being added to the stage again must not build the art or set the listeners twice.
    if (prepared_ || disposed()) return;
    prepared_ = true;
    mc = engine::run().library().createAs<engine::MovieClip>("McScroll");
    if (mc) {
        mc->stop();
        addChild(mc);
        for (auto [name, held, d] :
             {std::tuple{"btnUp", Mode::UpHeld, -1}, std::tuple{"btnDown", Mode::DownHeld, 1}}) {
            if (auto b = mc->getChildByName(name)) {
                listeners_ += b->listen(engine::MouseEvent::MOUSE_DOWN,
                                        [this, held = held, d = d](engine::Event&) { pressArrow(held, d); });
            }
        }
    } else {
        engine::log("[VelScroll] the art \"McScroll\" is not in the library");
    }
    listeners_ += listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { pressWheel(); });
    if (auto* s = stage()) {
        // Both phases: a release on the stage itself, and one whose bubbling something stops.
        for (bool capture : {false, true}) {
            listeners_ += s->listen(
                engine::MouseEvent::MOUSE_UP, [this](engine::Event&) { release(); }, 0, capture);
        }
    }
    listeners_ += listen(engine::Event::ENTER_FRAME, [this](engine::Event&) { tick(); });

    yearLimit_ = engine::run().device().currentYear();
    // Replaces a year set before this point; an age set earlier is kept in ageAdult_ and used
    // here.
    yearUser = yearLimit_ - ageAdult_;
    draw(true);
}

int VelScroll::userAge() const { return yearLimit_ - yearUser; }

void VelScroll::setAgeAdult(int age) {
    ageAdult_ = age;
    // Before prepare() the age is only stored, and prepare() works out the year from it.
    if (!prepared_) return;
    yearUser = yearLimit_ - age;
    draw(true);
}

std::string VelScroll::shownText() const {
    auto t = mc ? mc->child<engine::TextField>("txt") : nullptr;
    return t ? t->text() : std::string();
}

// With a limit of 2024 and age 18, the first form shows 2006, "---", 2007, and the other form
// shows 2005, 2006, 2007 for the same year. At the limit the lower line is empty, as no later year
// can be chosen.
void VelScroll::draw(bool firstForm) {
    auto t = mc ? mc->child<engine::TextField>("txt") : nullptr;
    if (!t) return;
    std::string lower = yearUser + 1 > yearLimit_ ? std::string() : std::to_string(yearUser + 1);
    if (firstForm) {
        t->setText(std::to_string(yearUser) + "\n---\n" + lower + "\n");
    } else {
        t->setText(std::to_string(yearUser - 1) + "\n" + std::to_string(yearUser) + "\n" + lower + "\n");
    }
}

void VelScroll::step(int d) {
    // Until the wheel has moved, its middle line is empty: the first step up only brings the shown
    // year into the middle.
    if (!yearMoved && d == -1) d = 0;
    yearMoved = true;
    yearUser += d;
    if (yearUser > yearLimit_) yearUser = yearLimit_;
    draw(false);
}

// Steps at once on the press; clearing the sum makes the first repeat wait its full time.
void VelScroll::pressArrow(Mode held, int d) {
    sum_ = 0;
    mode_ = held;
    step(d);
}

void VelScroll::pressWheel() {
    // A press on an arrow also bubbles up to the wheel after the arrow's own listener has set its
    // mode; without this test it would turn into a drag.
    if (mode_ != Mode::Idle) return;
    mode_ = Mode::Dragging;
    sum_ = 0;
    ref_ = pointerY();
}

void VelScroll::release() { mode_ = Mode::Idle; }

double VelScroll::pointerY() const {
    const engine::Stage* s = stage();
    if (!s) {
        auto* app = engine::App::current();
        if (!app) return 0;
        s = &app->stage();
    }
    // Measured in the wheel's own coordinates, so position and scale of the element are already
    // accounted for when two readings are subtracted.
    return globalToLocal({s->mouseX, s->mouseY}).y;
}

void VelScroll::tick() {
    if (!prepared_ || disposed()) return;
    switch (mode_) {
        case Mode::Dragging:
            // The distance from the reference point is added on every frame, so it acts as a
            // speed: a pointer held 5 units above it gives 5, 10, 15, 20, 25 and steps on the
            // fifth frame.
            sum_ += ref_ - pointerY();
            break;
        case Mode::UpHeld:
            // At 3 a frame the sum is 21 after seven frames, which is not yet above SENSITIVITY,
            // so a held arrow steps on the eighth.
            sum_ += BUTTON_SPEED;
            break;
        case Mode::DownHeld:
            sum_ -= BUTTON_SPEED;
            break;
        case Mode::Idle:
            break;
    }
    if (sum_ > SENSITIVITY) {
        sum_ = 0;
        // The drag is measured afresh from where the pointer is now, so it has to move on to keep
        // the wheel turning.
        ref_ = pointerY();
        step(-1);
    } else if (sum_ < -SENSITIVITY) {
        sum_ = 0;
        ref_ = pointerY();
        step(1);
    }
}

void VelScroll::dispose() {
    if (disposed()) return;
    // The stage listeners hold this too, so they are dropped along with the element's own.
    // yearUser stays, and the chosen age can still be read afterwards.
    listeners_.clear();
    if (mc) {
        mc->removeFromParent();
        mc.reset();
    }
    mode_ = Mode::Idle;
    VelEf::dispose();
}

const ScriptMembers<VelScroll>& VelScroll::scriptMembers() {
    static const ScriptMembers<VelScroll> members = {
        {"ageAdult", [](VelScroll& w, const ScriptValue& v) { w.setAgeAdult(asInt(v)); }, {}, {}},
        {"yearUser",
         [](VelScroll& w, const ScriptValue& v) {
             // Held to the limit like a step, then drawn with "---" in the middle for as long as
             // the wheel has not moved.
             w.yearUser = std::min(asInt(v), w.yearLimit_);
             w.draw(!w.yearMoved);
         },
         [](const VelScroll& w) { return ScriptValue::ofInt(w.yearUser); },
         {}},
        boolMember<VelScroll>("yearMoved", &VelScroll::yearMoved),
        {"userAge", {}, [](const VelScroll& w) { return ScriptValue::ofInt(w.userAge()); }, {}},
        objectMember<VelScroll>("mc", &VelScroll::mc),
    };
    return members;
}

}  // namespace nimbleton
