#pragma once
// Age entry by buttons: the digit keypad of kind "agebtns9" (this file) and, sharing its entry and its
// display, the age picker of kind "agebtns20" (VelAge20Btn.h). Both prepare themselves when they
// reach the screen.
#include <functional>
#include <string>
#include <vector>

#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

// The entry, its display and its members, common to both kinds.
class VelAgeEntry : public Scripted<VelAgeEntry, VelEf> {
public:
    static constexpr std::uint32_t ENTRY_GREY = 0xCBCBCB;
    static constexpr std::uint32_t ENTRY_RED = 0xFF0000;

    ~VelAgeEntry() override;

    // The art: buttons "b" + number and "bb" (backspace), each holding a text "txt", and txt_age.
    engine::MovieClipPtr mc;
    // 1 when the entered age lies from 1 to 99.
    int correctValue = 0;
    // The same as userAge once the element is prepared.
    int yearUser = 0;

    // The entered age; 0 while nothing is entered.
    int userAge() const;
    const std::string& entry() const { return entry_; }
    void setAgeAdult(int age);
    int ageAdult() const { return ageAdult_; }
    bool prepared() const { return prepared_; }

    void dispose() override;

    // correctValue, userAge (read), yearUser, ageAdult (write); mc as an object.
    static const ScriptMembers<VelAgeEntry>& scriptMembers();

protected:
    explicit VelAgeEntry(std::string artName);

    // Labels the buttons and connects their presses; the art is on the element already.
    virtual void prepareButtons() = 0;
    // What txt_age shows for the entry.
    virtual std::string shownEntry() const { return entry_; }

    engine::MovieClipPtr button(const std::string& name) const;
    void label(engine::DisplayObjectContainer& b, const std::string& text) const;
    void onPress(const engine::MovieClipPtr& b, std::function<void()> fn);
    void setEntry(std::string e);
    // Shows the entry and evaluates it.
    void update();

    std::string entry_;

private:
    void prepare();

    std::string artName_;
    int ageAdult_ = 18;
    bool prepared_ = false;
};

class VelAge9Btn : public VelAgeEntry {
public:
    static constexpr int MAX_DIGITS = 2;

    VelAge9Btn();

    // A digit button's press: the digit after the "b" of its name is added, up to two digits.
    void pressDigit(const std::string& buttonName);
    // Backspace: the last digit goes.
    void pressBack();

protected:
    void prepareButtons() override;
};

}  // namespace nimbleton
