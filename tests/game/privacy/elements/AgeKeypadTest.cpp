// The age keypad and the age picker: their labels, entries, backspace, the grey and red display and
// correctValue.
#include <gtest/gtest.h>

#include "game/privacy/elements/VelAge20Btn.h"
#include "game/privacy/elements/VelAge9Btn.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

// A missing button gives a text that no label matches, so the check fails with a readable message
// instead of a crash. A button that exists must have its txt field.
std::string labelOf(const VelAgeEntry& e, const std::string& button) {
    auto b = e.mc->child<engine::DisplayObjectContainer>(button);
    return b ? b->child<engine::TextField>("txt")->text() : "(missing)";
}
engine::TextFieldPtr display(const VelAgeEntry& e) { return e.mc->child<engine::TextField>("txt_age"); }

// The button must exist on the clip, since the result is dereferenced without a check.
void press(PopupTestApp& t, const VelAgeEntry& e, const std::string& button) {
    t.tapOn(*e.mc->getChildByName(button));
}

TEST(AgeKeypadTest, TheDigitKeypad) {
    PopupTestApp t;
    auto k = t.add<VelAge9Btn>("agebtns9_a");
    k->x = -274;
    k->y = -160;
    ASSERT_TRUE(k->prepared() && k->mc);
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(labelOf(*k, "b" + std::to_string(d)), std::to_string(d));
    EXPECT_EQ(labelOf(*k, "bb"), "\u2190");
    EXPECT_EQ(toInteger(t.get(*k, "userAge")), 0);
    EXPECT_EQ(toInteger(t.get(*k, "correctValue")), 0);
    EXPECT_EQ(display(*k)->text(), "");

    // The steps run in order on one keypad, so each expected entry builds on the presses before
    // it; moving a row changes the ones after it.
    struct Step {
        const char* button;
        const char* entry;
        int correct;
        uint32_t color;
    };
    // Grey and red do not simply follow correctValue: an empty entry has 0 and stays grey, while
    // "0" and "00" have 0 and turn red.
    const uint32_t grey = 0xCBCBCB, red = 0xFF0000;  // the entry's colours
    // clang-format off
    const Step steps[] = {
        {"b4", "4", 1, grey},
        {"b2", "42", 1, grey},
        {"b7", "42", 1, grey},  // a third digit is refused
        {"bb", "4", 1, grey},
        {"bb", "", 0, grey},
        {"bb", "", 0, grey},    // nothing to take away
        {"b0", "0", 0, red},    // 0 is no age
        {"b0", "00", 0, red},
        {"bb", "0", 0, red},
        {"bb", "", 0, grey},
        {"b9", "9", 1, grey},
        {"b9", "99", 1, grey},
    };
    // clang-format on
    for (const auto& s : steps) {
        press(t, *k, s.button);
        EXPECT_EQ(k->entry(), s.entry) << s.button;
        EXPECT_EQ(display(*k)->text(), s.entry) << s.button;
        EXPECT_EQ(display(*k)->textColor(), s.color) << s.button;
        EXPECT_EQ(k->correctValue, s.correct) << s.button;
        // Scripts can read the age under either name, and both must agree after each press.
        EXPECT_EQ(toInteger(t.get(*k, "yearUser")), toInteger(t.get(*k, "userAge"))) << s.button;
    }
    // The last two steps typed 9 and 9.
    EXPECT_EQ(k->userAge(), 99);
    EXPECT_TRUE(k->clicked);
}

TEST(AgeKeypadTest, TheAgePicker) {
    PopupTestApp t;
    auto p = t.add<VelAge20Btn>("agebtns20_a");
    p->x = -386;
    p->y = -200;
    ASSERT_TRUE(p->prepared() && p->mc);
    // From b19 to b2 the label is 19 minus the button's number: b19 shows 0, b13 shows 6 and b2
    // shows 17. The last two break the pattern of plain numbers, as b1 shows "18+" and b0 shows
    // 19.
    EXPECT_EQ(labelOf(*p, "b19"), "0");
    EXPECT_EQ(labelOf(*p, "b2"), "17");
    EXPECT_EQ(labelOf(*p, "b1"), "18+");
    EXPECT_EQ(labelOf(*p, "b0"), "19");
    EXPECT_EQ(labelOf(*p, "bb"), "\u2190");

    press(t, *p, "b1");
    // The plus sign belongs to the display only; the age is the number 18.
    EXPECT_EQ(p->userAge(), 18);
    EXPECT_EQ(display(*p)->text(), "18+");
    EXPECT_EQ(p->correctValue, 1);
    // A press replaces the entry instead of adding a digit, so "18+" turns into "6".
    press(t, *p, "b13");
    EXPECT_EQ(p->userAge(), 6);
    EXPECT_EQ(display(*p)->text(), "6");
    EXPECT_EQ(display(*p)->textColor(), 0xCBCBCBu);
    press(t, *p, "b19");
    EXPECT_EQ(p->entry(), "0");
    EXPECT_EQ(display(*p)->textColor(), 0xFF0000u);
    EXPECT_EQ(p->correctValue, 0);
    press(t, *p, "b0");
    EXPECT_EQ(p->userAge(), 19);
    // Backspace empties the whole entry.
    press(t, *p, "bb");
    EXPECT_EQ(p->entry(), "");
    EXPECT_EQ(p->userAge(), 0);
    EXPECT_EQ(p->correctValue, 0);
    // Setting ageAdult evaluates the entry again.
    press(t, *p, "b1");
    // The entry "18+" already gave 1, so it is first forced to 0; otherwise the check below would
    // pass even if setting ageAdult did nothing.
    ASSERT_TRUE(t.set(*p, "correctValue", "0"));
    ASSERT_TRUE(t.set(*p, "ageAdult", "16"));
    EXPECT_EQ(p->correctValue, 1);

    p->dispose();
    // Disposing drops the clip, so the helpers above, which go through mc, cannot be used after
    // this.
    EXPECT_FALSE(p->mc);
}

}  // namespace
}  // namespace nimbleton
