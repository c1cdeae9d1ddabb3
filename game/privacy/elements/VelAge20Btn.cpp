/*
 * Fills the shared age entry from twenty buttons, each of which replaces the whole entry instead
 * of adding a digit to it.
 */
#include "game/privacy/elements/VelAge20Btn.h"

namespace nimbleton {

VelAge20Btn::VelAge20Btn() : VelAgeEntry("McAge20") {}

void VelAge20Btn::prepareButtons() {
    for (int n = BUTTONS - 1; n >= 0; --n) {
        auto b = button("b" + std::to_string(n));
        if (!b) continue;
        // Ages run against the button numbers: b19 reads 0, b1 reads "18+" and b0 reads 19.
        std::string text = std::to_string(BUTTONS - 1 - n);
        if (text == "18") text += "+";
        label(*b, text);
        onPress(b, [this, text] { pressAge(text); });
    }
    if (auto bb = button("bb")) {
        label(*bb, "\u2190");
        onPress(bb, [this] { pressBack(); });
    }
    entry_.clear();
    update();
}

// Two characters are enough for 0 to 19 and drop the plus sign, so "18+" is entered as "18", which
// userAge can parse.
void VelAge20Btn::pressAge(const std::string& label) { setEntry(label.substr(0, 2)); }

void VelAge20Btn::pressBack() {
    if (entry_.empty()) return;
    setEntry("");
}

std::string VelAge20Btn::shownEntry() const { return entry_ == "18" ? entry_ + "+" : entry_; }

}  // namespace nimbleton
