// Pictures of popups: the picture library, bitmaps and vector clips with their remembered sizes and
// tints, the common screen properties, and what dispose lets go of.
#include <gtest/gtest.h>

#include "game/privacy/elements/VelPicBase.h"
#include "game/privacy/elements/VelPicture.h"
#include "game/privacy/elements/VelText.h"
#include "game/privacy/elements/VelVector.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

// Bitmaps are held to one shared object per name, vectors to a new object per call. The two kinds
// are kept apart: asking for a name through the other getter must give nothing, as an unknown name
// does.
TEST(PopupPicturesTest, TheLibrarySharesItsBitmapsAndMakesNewVectorsEachTime) {
    // Nothing below names this object, but its constructor calls loadGameAssets, so it has to come
    // before the lookups.
    PopupTestApp t;
    auto& lib = VelPicBase::INS();
    for (const char* name : {"BmpBgDark", "BmpBgHoney", "BmpBtnHoney", "BmpFlagUp", "BmpFlagDown"}) {
        auto a = lib.getPic(name);
        ASSERT_TRUE(a) << name;
        EXPECT_GE(a->width(), 96) << name;
        EXPECT_GE(a->height(), 96) << name;
        // Compares the pointers, not the pixels: a second lookup has to return the very same
        // bitmap.
        EXPECT_EQ(a, lib.getPic(name)) << name;
        EXPECT_FALSE(lib.getVec(name)) << name;
    }
    for (const char* name : {"VecBgHoney", "VecBgBlue"}) {
        auto a = lib.getVec(name), b = lib.getVec(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_NE(a, b) << name;
        EXPECT_FALSE(lib.getPic(name)) << name;
    }
    EXPECT_FALSE(lib.getPic("BmpNothing"));
    EXPECT_FALSE(lib.getVec("VecNothing"));
}

// Sizes are set before, between and after pictures, to show that they belong to the element and
// not to the picture it holds at the time.
TEST(PopupPicturesTest, ASetSizeIsRememberedForEveryLaterPicture) {
    PopupTestApp t;
    auto pic = t.add<VelPicture>("pic_bg");
    ASSERT_TRUE(t.set(*pic, "width", "200"));
    EXPECT_EQ(toNumber(t.get(*pic, "width")), 0);  // no picture yet
    ASSERT_TRUE(t.set(*pic, "defPic", "BmpBgHoney"));
    // Only the width has been set so far, so the height must still be the library bitmap's own.
    const double natural = VelPicBase::INS().getPic("BmpBgHoney")->height();
    EXPECT_DOUBLE_EQ(toNumber(t.get(*pic, "width")), 200);
    EXPECT_DOUBLE_EQ(toNumber(t.get(*pic, "height")), natural);
    ASSERT_TRUE(t.set(*pic, "height", "150"));
    // The new picture takes both remembered sizes, 200 x 150, though neither is set again.
    ASSERT_TRUE(t.set(*pic, "defPic", "BmpFlagUp"));
    EXPECT_DOUBLE_EQ(pic->bmp->width(), 200);
    EXPECT_DOUBLE_EQ(pic->bmp->height(), 150);
    // A name the library lacks leaves the element without a picture.
    ASSERT_TRUE(t.set(*pic, "defPic", "BmpNothing"));
    EXPECT_FALSE(pic->bmp->bitmapData);
    EXPECT_EQ(toNumber(t.get(*pic, "width")), 0);

    auto vec = t.add<VelVector>("vec_bg");
    ASSERT_TRUE(t.set(*vec, "height", "300"));
    ASSERT_TRUE(t.set(*vec, "defPic", "VecBgBlue"));
    // Kept so that the clip made by the next defPic can be told from this one.
    auto first = vec->mc;
    ASSERT_TRUE(first);
    EXPECT_NEAR(toNumber(t.get(*vec, "height")), 300, 1e-9);
    ASSERT_TRUE(t.set(*vec, "defPic", "VecBgHoney"));
    ASSERT_TRUE(vec->mc);
    EXPECT_NE(vec->mc, first);
    EXPECT_EQ(vec->numChildren(), 1);  // the old clip went
    EXPECT_NEAR(vec->mc->height(), 300, 1e-9);
    EXPECT_EQ(t.get(*vec, "mc.visible"), ScriptValue::ofBool(true));
    ASSERT_TRUE(t.set(*vec, "defPic", "VecNothing"));
    EXPECT_FALSE(vec->mc);
    EXPECT_EQ(vec->numChildren(), 0);
}

// Each channel becomes a multiplier of value / 255 to two decimals: 0x97 is 151, and 151 / 255 =
// 0.592 gives 0.59; 0x15 is 21 and gives 0.08. Decimal 16750357 is the same number as 0xFF9715.
TEST(PopupPicturesTest, TintsAreReadAsHashOrHexOrDecimalOnPicturesButOnlyAsNumbersOnTexts) {
    PopupTestApp t;
    auto pic = t.add<VelPicture>("pic_a");
    auto vec = t.add<VelVector>("vec_a");
    auto txt = t.add<VelText>("txt_a");
    struct Case {
        const char* value;
        double r, g, b;  // the picture's multipliers
        uint32_t textColor;
    };
    const Case cases[] = {
        {"#FF9715", 1, 0.59, 0.08, 0x000000},  // "#" is no number on a text: black
        {"0xFF9715", 1, 0.59, 0.08, 0xFF9715},
        {"16750357", 1, 0.59, 0.08, 0xFF9715},
        {"0x808080", 0.5, 0.5, 0.5, 0x808080},
        {"honey", 0, 0, 0, 0x000000},
    };
    for (const auto& c : cases) {
        // The casts give both elements one pointer type, without which the braced list has no
        // single element type to deduce.
        for (engine::DisplayObject* o : {static_cast<engine::DisplayObject*>(pic.get()), static_cast<engine::DisplayObject*>(vec.get())}) {
            ASSERT_TRUE(t.set(*o, "color", c.value));
            EXPECT_DOUBLE_EQ(o->colorTransform.redMultiplier, c.r) << c.value;
            EXPECT_DOUBLE_EQ(o->colorTransform.greenMultiplier, c.g) << c.value;
            EXPECT_DOUBLE_EQ(o->colorTransform.blueMultiplier, c.b) << c.value;
            EXPECT_DOUBLE_EQ(o->colorTransform.alphaMultiplier, 1) << c.value;
        }
        ASSERT_TRUE(t.set(*txt, "text", "Hello"));
        ASSERT_TRUE(t.set(*txt, "color", c.value));
        // The range 0 to 5 spans all of "Hello". The fallback 0xDEAD matches no expected colour,
        // so a missing colour fails instead of passing for black.
        EXPECT_EQ(txt->tf->getTextFormat(0, 5).color.value_or(0xDEAD), c.textColor) << c.value;
    }
}

TEST(PopupPicturesTest, CommonScreenPropertiesAndScale) {
    PopupTestApp t;
    auto pic = t.add<VelPicture>("pic_a");
    // Only the first entry names std::pair; the others take their type from it.
    for (auto [path, value] : {std::pair{"x", "-120"}, {"y", "40.5"}, {"alpha", "0.25"}, {"scale", "2"}}) {
        ASSERT_TRUE(t.set(*pic, path, value)) << path;
    }
    EXPECT_DOUBLE_EQ(pic->x, -120);
    EXPECT_DOUBLE_EQ(pic->y, 40.5);
    EXPECT_DOUBLE_EQ(pic->alpha, 0.25);
    // The single "scale" path has to reach both axes.
    EXPECT_DOUBLE_EQ(pic->scaleX, 2);
    EXPECT_DOUBLE_EQ(pic->scaleY, 2);
    // A non-empty text is true: 'false' shows the element, an empty value hides it.
    ASSERT_TRUE(t.set(*pic, "visible", ""));
    EXPECT_FALSE(pic->visible);
    ASSERT_TRUE(t.set(*pic, "visible", "false"));
    EXPECT_TRUE(pic->visible);
    // An unknown member makes set return false, which is what gives the ASSERT_TRUE around the
    // other calls their meaning.
    EXPECT_FALSE(t.set(*pic, "noSuchMember", "1"));
    // The path steps into the inner bitmap, whose alpha stays 1 although the element's own is now
    // 0.25.
    EXPECT_EQ(t.get(*pic, "bmp.alpha"), ScriptValue::ofNumber(1));
}

TEST(PopupPicturesTest, DisposeLetsGoOfThePictures) {
    PopupTestApp t;
    auto pic = t.add<VelPicture>("pic_a");
    auto vec = t.add<VelVector>("vec_a");
    t.set(*pic, "defPic", "BmpBgDark");
    t.set(*vec, "defPic", "VecBgHoney");
    // dispose clears pic->bmp, so this copy is the only way to look at the bitmap object
    // afterwards.
    auto bitmap = pic->bmp;
    pic->dispose();
    vec->dispose();
    pic->dispose();  // the interpreter may dispose an element twice
    EXPECT_FALSE(bitmap->bitmapData);
    EXPECT_FALSE(bitmap->parent());
    EXPECT_FALSE(pic->bmp);
    EXPECT_FALSE(vec->mc);
    EXPECT_EQ(vec->numChildren(), 0);
    // The shared bitmap itself lives on in the library.
    EXPECT_TRUE(VelPicBase::INS().getPic("BmpBgDark"));
}

}  // namespace
}  // namespace nimbleton
