/*
 * Runs age entry by buttons, from the art to the evaluated result. Reaching the stage triggers
 * prepare, which creates the art once and lets the concrete kind label and connect its buttons.
 * Each accepted press then goes through setEntry to update, which refreshes yearUser, the display
 * and correctValue together. Code that changes entry_ directly must call update afterwards, as
 * prepareButtons does.
 */
#include "game/privacy/elements/VelAge9Btn.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"

namespace nimbleton {

VelAgeEntry::VelAgeEntry(std::string artName) : artName_(std::move(artName)) {
    listeners_ += listen(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) { prepare(); });
}

VelAgeEntry::~VelAgeEntry() = default;

void VelAgeEntry::prepare() {
    // An element can be added to the stage more than once, and the flag keeps the art and the
    // button listeners from being doubled. It is set before the art is looked up, so a failed
    // lookup is not repeated.
    if (prepared_ || disposed()) return;
    prepared_ = true;
    mc = engine::run().library().createAs<engine::MovieClip>(artName_);
    if (!mc) {
        engine::log("[" + artName_ + "] the art is not in the library");
        return;
    }
    mc->stop();
    addChild(mc);
    prepareButtons();
}

engine::MovieClipPtr VelAgeEntry::button(const std::string& name) const {
    return mc ? mc->child<engine::MovieClip>(name) : nullptr;
}

void VelAgeEntry::label(engine::DisplayObjectContainer& b, const std::string& text) const {
    if (auto t = b.child<engine::TextField>("txt")) {
        t->mouseEnabled = false;
        t->setText(text);
    }
}

void VelAgeEntry::onPress(const engine::MovieClipPtr& b, std::function<void()> fn) {
    // The handle is kept in listeners_, so dispose ends the button presses too; their callbacks
    // hold a plain pointer to this element.
    listeners_ += b->listen(engine::MouseEvent::MOUSE_DOWN, [fn = std::move(fn)](engine::Event&) { fn(); });
}

// The entry must hold digits only, since std::stoi throws on text that does not start with a
// number. The empty entry is handled apart for the same reason.
int VelAgeEntry::userAge() const { return entry_.empty() ? 0 : std::stoi(entry_); }

void VelAgeEntry::setEntry(std::string e) {
    entry_ = std::move(e);
    update();
}

void VelAgeEntry::update() {
    const int n = userAge();
    yearUser = n;
    auto t = mc ? mc->child<engine::TextField>("txt_age") : nullptr;
    if (t) {
        t->setText(shownEntry());
        t->setTextColor(ENTRY_GREY);
    }
    // Starts from invalid, so an empty entry stays grey with correctValue 0. An entry of "0" turns
    // red and stays at 0, while "7" stays grey and gives 1.
    correctValue = 0;
    if (entry_.empty()) return;
    if (n < 1 || n > 99) {
        if (t) t->setTextColor(ENTRY_RED);
    } else {
        correctValue = 1;
    }
}

void VelAgeEntry::setAgeAdult(int age) {
    ageAdult_ = age;
    if (prepared_) update();
}

void VelAgeEntry::dispose() {
    if (disposed()) return;
    listeners_.clear();
    if (mc) {
        mc->removeFromParent();
        mc.reset();
    }
    // The base call sets the disposed flag, which makes a second dispose return at once and stops
    // a later prepare.
    VelEf::dispose();
}

const ScriptMembers<VelAgeEntry>& VelAgeEntry::scriptMembers() {
    static const ScriptMembers<VelAgeEntry> members = {
        {"ageAdult", [](VelAgeEntry& a, const ScriptValue& v) { a.setAgeAdult(asInt(v)); }, {}, {}},
        intMember<VelAgeEntry>("yearUser", &VelAgeEntry::yearUser),
        intMember<VelAgeEntry>("correctValue", &VelAgeEntry::correctValue),
        {"userAge", {}, [](const VelAgeEntry& a) { return ScriptValue::ofInt(a.userAge()); }, {}},
        objectMember<VelAgeEntry>("mc", &VelAgeEntry::mc),
    };
    return members;
}

// ---------------------------------------------------------------------------------------------------

VelAge9Btn::VelAge9Btn() : VelAgeEntry("McAge9") {}

void VelAge9Btn::prepareButtons() {
    for (int d = 9; d >= 0; --d) {
        const std::string name = "b" + std::to_string(d);
        auto b = button(name);
        if (!b) {
            engine::log("[VelAge9Btn] the keypad has no button " + name);
            return;
        }
        label(*b, name.substr(1, 1));
        onPress(b, [this, name] { pressDigit(name); });
    }
    if (auto bb = button("bb")) {
        label(*bb, "\u2190");
        onPress(bb, [this] { pressBack(); });
    }
    entry_.clear();
    update();
}

void VelAge9Btn::pressDigit(const std::string& buttonName) {
    // With "1" entered, pressing b8 gives "18"; a third digit is ignored until the backspace makes
    // room.
    if (entry_.size() >= MAX_DIGITS || buttonName.size() < 2) return;
    setEntry(entry_ + buttonName.substr(1, 1));
}

void VelAge9Btn::pressBack() {
    if (entry_.empty()) return;
    setEntry(entry_.substr(0, entry_.size() - 1));
}

}  // namespace nimbleton
