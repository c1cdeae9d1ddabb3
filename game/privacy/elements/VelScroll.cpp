#include "game/privacy/elements/VelScroll.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"

namespace nimbleton {

namespace {
const char* const kReadyKey = "VelScroll.prepare";
const char* const kWheelKey = "VelScroll.wheel";
const char* const kArrowKey = "VelScroll.arrow";
const char* const kReleaseKey = "VelScroll.release";
const char* const kFrameKey = "VelScroll.frame";
}  // namespace

VelScroll::VelScroll() {
    yearLimit_ = engine::DeviceInfo::shared().currentYear();
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::ListenerId(owner(), kReadyKey),
                     [this](engine::Event&) { prepare(); });
}

VelScroll::~VelScroll() {
    // The stage outlives the element only when the element was dropped without dispose.
    if (auto s = stage_.lock()) s->removeListenersOf(owner());
}

void VelScroll::prepare() {
    if (prepared_ || disposed()) return;
    prepared_ = true;
    mc = engine::Library::shared().createAs<engine::MovieClip>("McScroll");
    if (mc) {
        mc->stop();
        addChild(mc);
        for (auto [name, held, d] : {std::tuple{"btnUp", Mode::UpHeld, -1}, std::tuple{"btnDown", Mode::DownHeld, 1}}) {
            if (auto b = mc->getChildByName(name)) {
                b->addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(owner(), kArrowKey),
                                    [this, held = held, d = d](engine::Event&) { pressArrow(held, d); });
            }
        }
    } else {
        engine::log("[VelScroll] the art \"McScroll\" is not in the library");
    }
    addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(owner(), kWheelKey),
                     [this](engine::Event&) { pressWheel(); });
    if (auto* s = stage()) {
        auto sp = s->weak_from_this().lock();
        stage_ = sp;
        // Both phases: a release on the stage itself, and one whose bubbling something stops.
        for (bool capture : {false, true}) {
            s->addEventListener(engine::MouseEvent::MOUSE_UP, engine::ListenerId(owner(), kReleaseKey),
                                [this](engine::Event&) { release(); }, 0, capture);
        }
    }
    addEventListener(engine::Event::ENTER_FRAME, engine::ListenerId(owner(), kFrameKey),
                     [this](engine::Event&) { tick(); });

    yearLimit_ = engine::DeviceInfo::shared().currentYear();
    yearUser = yearLimit_ - ageAdult_;
    draw(true);
}

int VelScroll::userAge() const { return yearLimit_ - yearUser; }

void VelScroll::setAgeAdult(int age) {
    ageAdult_ = age;
    if (!prepared_) return;
    yearUser = yearLimit_ - age;
    draw(true);
}

std::string VelScroll::shownText() const {
    auto t = mc ? mc->child<engine::TextField>("txt") : nullptr;
    return t ? t->text() : std::string();
}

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

void VelScroll::pressArrow(Mode held, int d) {
    sum_ = 0;
    mode_ = held;
    step(d);
}

void VelScroll::pressWheel() {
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
    return globalToLocal({s->mouseX, s->mouseY}).y;
}

void VelScroll::tick() {
    if (!prepared_ || disposed()) return;
    switch (mode_) {
        case Mode::Dragging: sum_ += ref_ - pointerY(); break;
        case Mode::UpHeld: sum_ += BUTTON_SPEED; break;
        case Mode::DownHeld: sum_ -= BUTTON_SPEED; break;
        case Mode::Idle: break;
    }
    if (sum_ > SENSITIVITY) {
        sum_ = 0;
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
    removeListenersOf(owner());
    if (auto s = stage_.lock()) s->removeListenersOf(owner());
    stage_.reset();
    if (mc) {
        for (const char* name : {"btnUp", "btnDown"}) {
            if (auto b = mc->getChildByName(name)) b->removeListenersOf(owner());
        }
        mc->removeFromParent();
        mc.reset();
    }
    mode_ = Mode::Idle;
    VelEf::dispose();
}

bool VelScroll::setScriptProp(const std::string& name, const ScriptValue& value) {
    auto asInt = [&] { return toInteger(convertForProperty(ScriptType::Int, value)); };
    if (name == "ageAdult") {
        setAgeAdult(asInt());
    } else if (name == "yearUser") {
        yearUser = std::min(asInt(), yearLimit_);
        draw(!yearMoved);
    } else if (name == "yearMoved") {
        yearMoved = toBoolean(value);
    } else {
        return VelEf::setScriptProp(name, value);
    }
    return true;
}

bool VelScroll::getScriptProp(const std::string& name, ScriptValue& out) const {
    if (name == "yearUser") {
        out = ScriptValue::ofInt(yearUser);
    } else if (name == "yearMoved") {
        out = ScriptValue::ofBool(yearMoved);
    } else if (name == "userAge") {
        out = ScriptValue::ofInt(userAge());
    } else {
        return VelEf::getScriptProp(name, out);
    }
    return true;
}

engine::DisplayObjectPtr VelScroll::scriptMember(const std::string& name) const {
    if (name == "mc") return mc;
    return VelEf::scriptMember(name);
}

}  // namespace nimbleton
