#pragma once
// The element of kind "agebtns20": an age picker with one button per age from 0 to 19, the button 18
// reading "18+", a backspace that empties the entry, and the age display.
#include <string>

#include "game/privacy/elements/VelAge9Btn.h"

namespace nimbleton {

class VelAge20Btn : public VelAgeEntry {
public:
    static constexpr int BUTTONS = 20;

    VelAge20Btn();

    // An age button's press: the entry becomes the first two characters of its label.
    void pressAge(const std::string& label);
    // Backspace: the whole entry goes.
    void pressBack();

protected:
    void prepareButtons() override;
    std::string shownEntry() const override;
};

}  // namespace nimbleton
