// Texts of popups: the link markup, the link style on the link's characters only, and the press
// area over the link that runs the link's commands.
#include <gtest/gtest.h>

#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelText.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

TEST(PopupTextTest, LinkMarkup) {
    PopupTestApp t;
    auto txt = t.add<VelText>("txt_a");
    struct Case {
        const char* value;
        const char* shown;
        bool link;
        int begin, length;
        std::optional<uint32_t> color;
        std::optional<double> size;
        bool underline;
        const char* commands;
    };
    const Case cases[] = {
        {"plain text", "plain text", false, 0, 0, {}, {}, false, ""},
        {"Read <a color=0xFF9715 underline=1 onPress=[int_x=1;]>our rules</a> now.", "Read our rules now.", true, 5, 9,
         0xFF9715u, {}, true, "int_x=1;"},
        // Eight decimal digits are a colour too; a size is cut to a whole number.
        {"a<a color=16750357 textSize=40.5>b</a>c", "abc", true, 1, 1, 0xFF9715u, 40.0, false, ""},
        {"Tap <a underline=0>here</a>", "Tap here", true, 4, 4, {}, {}, false, ""},
        // Without "</a>" the link runs to the end of the text.
        {"Go <a onPress=[goto=x;]>here", "Go here", true, 3, 4, {}, {}, false, "goto=x;"},
        // A tag that never closes is no link.
        {"x <a href", "x <a href", false, 0, 0, {}, {}, false, ""},
        // Positions count characters, not bytes.
        {"Für <a onPress=[a=1;]>Eltern</a>!", "Für Eltern!", true, 4, 6, {}, {}, false, "a=1;"},
        // Commands run to the next "]"; without one there are none (and a ">" in them ends the tag).
        {"<a onPress=[int_a=1;>x</a>", "x", true, 0, 1, {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t.set(*txt, "text", c.value));
        EXPECT_EQ(txt->tf->text(), c.shown) << c.value;
        ASSERT_EQ(txt->link().has_value(), c.link) << c.value;
        if (!c.link) continue;
        EXPECT_EQ(txt->link()->begin, c.begin) << c.value;
        EXPECT_EQ(txt->link()->length, c.length) << c.value;
        EXPECT_EQ(txt->link()->color, c.color) << c.value;
        EXPECT_EQ(txt->link()->size, c.size) << c.value;
        EXPECT_EQ(txt->link()->underline, c.underline) << c.value;
        EXPECT_EQ(txt->link()->commands, c.commands) << c.value;
    }
}

TEST(PopupTextTest, TheLinkStyleCoversOnlyTheLinksCharacters) {
    PopupTestApp t;
    auto txt = t.add<VelText>("txt_a");
    t.set(*txt, "textSize", "30");
    t.set(*txt, "color", "0x3B2A20");
    t.set(*txt, "text", "Read <a color=0xFF9715 underline=1 textSize=40>our rules</a> now.");
    auto before = txt->tf->getTextFormat(0, 5), link = txt->tf->getTextFormat(5, 14), after = txt->tf->getTextFormat(14, 19);
    EXPECT_EQ(link.color, 0xFF9715u);
    EXPECT_EQ(link.underline, true);
    EXPECT_EQ(link.size, 40.0);
    for (const auto& f : {before, after}) {
        EXPECT_EQ(f.color, 0x3B2A20u);
        EXPECT_EQ(f.underline, false);
        EXPECT_EQ(f.size, 30.0);
    }
    // The element's format starts bold in the device's sans-serif font.
    auto all = txt->tf->getTextFormat();
    EXPECT_EQ(all.bold, true);
    EXPECT_EQ(all.font, "_sans");
    // Without onPress the link is only a style: no press area.
    EXPECT_FALSE(txt->btn);
    // A size set after the text keeps the link as it was written.
    t.set(*txt, "textSize", "24");
    EXPECT_EQ(txt->tf->getTextFormat(5, 14).size, 40.0);
    EXPECT_EQ(txt->tf->getTextFormat(5, 14).color, 0xFF9715u);
    EXPECT_EQ(txt->tf->getTextFormat(0, 5).size, 24.0);
    EXPECT_EQ(toInteger(t.get(*txt, "textSize")), 24);
    EXPECT_EQ(t.get(*txt, "color"), ScriptValue::ofText(std::to_string(0x3B2A20)));
}

TEST(PopupTextTest, ThePressAreaLiesOverTheLinkAndRunsItsCommands) {
    PopupTestApp t;
    auto txt = t.add<VelText>("txt_a");
    t.set(*txt, "x", "-300");
    t.set(*txt, "width", "600");
    t.set(*txt, "textSize", "30");
    t.set(*txt, "text", "Read <a onPress=[int_x=1;]>our rules</a> now.");
    ASSERT_TRUE(txt->btn);
    EXPECT_EQ(txt->btn->parent(), txt.get());
    EXPECT_EQ(txt->getChildIndex(txt->btn.get()), txt->numChildren() - 1);  // above the field
    EXPECT_DOUBLE_EQ(txt->btn->alpha, 0);
    EXPECT_EQ(txt->btn->onPress, "int_x=1;");
    auto first = *txt->tf->getCharBoundaries(5), next = *txt->tf->getCharBoundaries(14);
    EXPECT_NEAR(txt->btn->x, first.x, 1e-6);
    EXPECT_NEAR(txt->btn->y, first.y, 1e-6);
    EXPECT_NEAR(txt->btn->width(), next.x - first.x, 1e-6);
    EXPECT_NEAR(txt->btn->height(), next.height, 1e-6);
    EXPECT_EQ(t.get(*txt, "btn.alpha"), ScriptValue::ofNumber(0));

    // A press on the link runs its commands; a press on the rest of the text does not.
    auto over = txt->btn->getBounds(nullptr);
    t.tap(over.x + over.width / 2, over.y + over.height / 2);
    EXPECT_EQ(t.ctrl->getVal("int_x"), ScriptValue::ofInt(1));
    EXPECT_TRUE(txt->btn->clicked);
    EXPECT_TRUE(txt->clicked);
    t.ctrl->setVal("int_x", ScriptValue::ofInt(0));
    auto now = txt->tf->localToGlobal({next.x + 40, next.y + next.height / 2});
    t.tap(now.x, now.y);
    EXPECT_EQ(t.ctrl->getVal("int_x"), ScriptValue::ofInt(0));

    // A later text without link commands takes the press area away; a later link brings it back.
    auto area = txt->btn;
    t.set(*txt, "text", "No link here");
    EXPECT_FALSE(area->parent());
    t.tap(over.x + over.width / 2, over.y + over.height / 2);
    EXPECT_EQ(t.ctrl->getVal("int_x"), ScriptValue::ofInt(0));
    t.set(*txt, "text", "<a onPress=[int_x=3;]>Again</a> and again");
    EXPECT_EQ(txt->btn, area);
    EXPECT_EQ(area->parent(), txt.get());
    EXPECT_EQ(area->onPress, "int_x=3;");
}

TEST(PopupTextTest, ALinkThatEndsTheTextIsCoveredByItsOwnCharacters) {
    PopupTestApp t;
    auto txt = t.add<VelText>("txt_a");
    struct Case {
        const char* value;
        int begin, end;  // the link's characters
    };
    const Case cases[] = {
        {"Please read <a onPress=[int_x=2;]>the rules</a>", 12, 21},
        {"Please read <a onPress=[int_x=2;]>the rules", 12, 21},
        // The character after the link is a line break, which has no box.
        {"Please read <a onPress=[int_x=2;]>the rules</a>\nthanks", 12, 21},
    };
    for (const auto& c : cases) {
        t.set(*txt, "text", c.value);
        ASSERT_TRUE(txt->btn && txt->btn->parent()) << c.value;
        auto first = *txt->tf->getCharBoundaries(c.begin), last = *txt->tf->getCharBoundaries(c.end - 1);
        EXPECT_NEAR(txt->btn->x, first.x, 1e-6) << c.value;
        EXPECT_NEAR(txt->btn->x + txt->btn->width(), last.right(), 1e-6) << c.value;
        EXPECT_GT(txt->btn->height(), 0) << c.value;
    }
}

TEST(PopupTextTest, FieldSizeAlignFontAndColours) {
    PopupTestApp t;
    auto txt = t.add<VelText>("txt_a");
    EXPECT_DOUBLE_EQ(toNumber(t.get(*txt, "width")), 600);  // the width we give a new field
    t.set(*txt, "width", "420");
    t.set(*txt, "height", "90");
    EXPECT_DOUBLE_EQ(txt->tf->boxWidth(), 420);
    EXPECT_DOUBLE_EQ(toNumber(t.get(*txt, "height")), 90);
    t.set(*txt, "text", "Hello");
    t.set(*txt, "align", "center");
    t.set(*txt, "font", "FontHouse");
    EXPECT_EQ(txt->tf->getTextFormat().align, engine::TextAlign::Center);
    EXPECT_EQ(txt->tf->getTextFormat().font, "FontHouse");
    t.set(*txt, "textColor", "16711680");
    EXPECT_EQ(toInteger(t.get(*txt, "textColor")), 0xFF0000);
    // The field takes no presses and cannot be selected; the element takes them.
    EXPECT_FALSE(txt->tf->mouseEnabled);
    EXPECT_FALSE(txt->tf->selectable());
    EXPECT_EQ(t.get(*txt, "tf.visible"), ScriptValue::ofBool(true));
}

}  // namespace
}  // namespace nimbleton
