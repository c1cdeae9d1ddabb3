// Buttons of popups: the label box, the tints, the background from the library, and the press rule
// (a press counts for the inner element first, then for the button).
#include <gtest/gtest.h>

#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelPicBase.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

TEST(PopupButtonTest, LabelBoxLayout) {
    PopupTestApp t;
    auto btn = t.add<VelButton>("btn_a");
    const double bw = btn->bg->picWidth(), bh = btn->bg->picHeight();
    ASSERT_GE(bh, 96);
    EXPECT_EQ(btn->txt->tf->text(), "Accept");
    EXPECT_EQ(btn->txt->textSize(), 36);
    EXPECT_EQ(btn->txt->tf->getTextFormat().align, engine::TextAlign::Center);
    EXPECT_EQ(btn->txt->tf->getTextFormat().color, 0u);
    EXPECT_DOUBLE_EQ(btn->txt->tf->boxWidth(), 0.9 * bw);
    EXPECT_DOUBLE_EQ(btn->txt->tf->boxHeight(), 46);
    EXPECT_DOUBLE_EQ(btn->txt->x, (bw - 0.9 * bw) / 2);
    EXPECT_DOUBLE_EQ(btn->txt->y, (bh - 46) / 2);
    EXPECT_EQ(toInteger(t.get(*btn, "adt")), 10);

    struct Case {
        const char* adt;
        const char* size;
        double boxH, top;
    };
    const Case cases[] = {
        {"10", "50", 60, 3 + (bh - 60 - 10) / 2},
        {"20", "30", 50, 3 + (bh - 50 - 20) / 2},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t.set(*btn, "adt", c.adt));
        ASSERT_TRUE(t.set(*btn, "textSize", c.size));
        EXPECT_DOUBLE_EQ(btn->txt->tf->boxHeight(), c.boxH) << c.size;
        EXPECT_DOUBLE_EQ(btn->txt->y, c.top) << c.size;
        EXPECT_DOUBLE_EQ(btn->txt->tf->boxWidth(), 0.9 * bw) << c.size;
        EXPECT_EQ(btn->txt->tf->getTextFormat().size, textToNumber(c.size));
    }
    // The text replaces only the label; a later size of the background does not move it.
    const double top = btn->txt->y;
    ASSERT_TRUE(t.set(*btn, "text", "I agree"));
    EXPECT_EQ(btn->txt->tf->text(), "I agree");
    ASSERT_TRUE(t.set(*btn, "bg.width", "500"));
    ASSERT_TRUE(t.set(*btn, "bg.defPic", "BmpBgDark"));
    EXPECT_DOUBLE_EQ(btn->bg->picWidth(), 500);
    EXPECT_EQ(btn->bg->bmp->bitmapData, VelPicBase::INS().getPic("BmpBgDark"));
    EXPECT_DOUBLE_EQ(btn->txt->y, top);
}

TEST(PopupButtonTest, TintsOfTheBackgroundAndTheLabel) {
    PopupTestApp t;
    auto btn = t.add<VelButton>("btn_a");
    ASSERT_TRUE(t.set(*btn, "color", "#FF9715"));
    EXPECT_DOUBLE_EQ(btn->bg->colorTransform.greenMultiplier, 0.59);
    EXPECT_DOUBLE_EQ(btn->colorTransform.greenMultiplier, 1);  // the label keeps its colour
    ASSERT_TRUE(t.set(*btn, "textColor", "0xFFFFFF"));
    EXPECT_EQ(btn->txt->tf->getTextFormat().color, 0xFFFFFFu);
    ASSERT_TRUE(t.set(*btn, "txt.textSize", "28"));
    EXPECT_EQ(btn->txt->tf->getTextFormat().size, 28.0);
}

TEST(PopupButtonTest, APressCountsForTheInnerElementAndThenForTheButton) {
    PopupTestApp t;
    auto btn = t.add<VelButton>("btn_a");
    // The button's commands see what the label's commands did: the label's ran first.
    t.set(*btn, "txt.onPress", "int_a=1;");
    t.set(*btn, "onPress", "if(int_a==1)[int_b=2;];");
    t.app->pointerDown(PopupTestApp::centre(*btn->txt->tf).x, PopupTestApp::centre(*btn->txt->tf).y);
    // Presses act on the pointer going down.
    EXPECT_TRUE(btn->txt->clicked);
    EXPECT_TRUE(btn->clicked);
    EXPECT_EQ(t.ctrl->getVal("int_b"), ScriptValue::ofInt(2));
    t.app->pointerUp(0, 0);

    // A press on the picture, with no commands anywhere, still sets clicked.
    auto plain = t.add<VelButton>("btn_b");
    plain->y = 200;
    EXPECT_EQ(t.get(*plain, "clicked"), ScriptValue::ofBool(false));
    auto corner = plain->bg->localToGlobal({12, 60});
    t.tap(corner.x, corner.y);
    EXPECT_TRUE(plain->bg->clicked);
    EXPECT_FALSE(plain->txt->clicked);
    EXPECT_EQ(t.get(*plain, "clicked"), ScriptValue::ofBool(true));
    // Scripts may set it back.
    ASSERT_TRUE(t.set(*plain, "clicked", ""));
    EXPECT_FALSE(plain->clicked);
}

TEST(PopupButtonTest, DisposeReachesLabelAndBackground) {
    PopupTestApp t;
    auto btn = t.add<VelButton>("btn_a");
    btn->dispose();
    EXPECT_TRUE(btn->txt->disposed());
    EXPECT_TRUE(btn->bg->disposed());
    EXPECT_FALSE(btn->bg->bmp);
    EXPECT_FALSE(btn->txt->tf);
}

}  // namespace
}  // namespace nimbleton
