// Every language the app shows measures and draws with real glyphs from the font chain.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/display/Raster.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/TextField.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Unicode.h"

using namespace engine;

namespace {

// The inset of a text field's text on every side, in design units.
constexpr double kScriptsGutter = 2;

struct Sample {
    const char* name;
    const char* text;
};

// Texts of the app's language files, plus the other scripts of the chain.
const Sample kSamples[] = {
    {"Latin", "More games"},
    {"Cyrillic", "больше игр"},
    {"Greek", "Περισσότερα παιχνίδια"},
    {"Arabic", "المزيد من الألعاب"},
    {"Hebrew", "משחקים נוספים"},
    {"Thai", "เกมเพิ่มเติม"},
    {"Hindi", "और अधिक गेम्स"},
    {"Chinese", "更多游戏"},
    {"Japanese", "より多くゲーム"},
    {"Korean", "더 많은 게임"},
    {"Armenian", "Ավելի շատ խաղեր"},
    {"Georgian", "მეტი თამაში"},
    {"Turkish", "daha fazla oyun, çok güzel"},
    {"Czech", "více her, Nainstalujte"},
};

int inkPixels(const SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) n += (row[x] >> 24) > 64;
    }
    return n;
}

std::shared_ptr<TextField> fieldWith(const std::string& text, const std::string& font = "FontHouse") {
    auto tf = TextField::create();
    TextFormat f;
    f.font = font;
    f.size = 30;
    tf->setDefaultTextFormat(f);
    tf->setAutoSize(TextFieldAutoSize::Left);
    tf->setText(text);
    return tf;
}

}  // namespace

TEST(TextScripts, EachScriptMeasuresAndDrawsRealGlyphs) {
    FontRegistry& reg = run().fonts();
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        auto tf = fieldWith(s.text);
        EXPECT_GT(tf->textWidth(), 20);
        EXPECT_GT(tf->textHeight(), 25);
        EXPECT_LT(tf->textHeight(), 60);
        EXPECT_EQ(tf->numLines(), 1);
        // No character falls through the chain: none is drawn as the missing-glyph box.
        EXPECT_EQ(tf->missingGlyphs(), 0);
        std::u32string cps = unicode::decodeUtf8(s.text);
        for (char32_t cp : cps) {
            if (cp == ' ') continue;
            const auto& chain = reg.chain("FontHouse", false, false, CjkVariant::SC);
            bool found = false;
            for (const auto& face : chain) found = found || reg.provides(face, cp);
            EXPECT_TRUE(found) << "U+" << std::hex << static_cast<uint32_t>(cp);
        }

        TextLayout layout;
        std::vector<ResolvedFormat> formats(1);
        formats[0].font = "FontHouse";
        formats[0].size = 30;
        layout.build(reg, cps, std::vector<uint32_t>(cps.size(), 0), formats, {});
        auto pic = Raster::create(static_cast<int>(layout.textWidth()) + 8,
                                  static_cast<int>(layout.textHeight()) + 8);
        ASSERT_TRUE(pic);
        layout.render(reg, pic->surface(), 1.0, 2, 2);
        // Real letters leave a good share of ink; an empty or one-box result does not.
        EXPECT_GT(inkPixels(pic->surface()), static_cast<int>(cps.size()) * 15);
    }
}

TEST(TextScripts, ACharacterNoFontHasIsCounted) {
    // A private-use character: the check above would notice a box.
    auto tf = fieldWith("a\uE000b");
    EXPECT_EQ(tf->missingGlyphs(), 1);
}

TEST(TextScripts, FieldFontFirstThenFallbacks) {
    FontRegistry& reg = run().fonts();
    // The shell registers its embedded face at start; that keeps the face's weight for fallbacks.
    reg.registerFont("FontHouse", {"Quicksand-Bold.ttf"}, FontFile{"Quicksand-Bold.ttf"});
    const auto& chain = reg.chain("FontHouse", false, false, CjkVariant::SC);
    ASSERT_GE(chain.size(), 8u);
    EXPECT_NE(reg.describe(chain[0]).find("Quicksand-Bold.ttf"), std::string::npos);
    // The game's face is a bold one, so letters from fallbacks are bold too.
    EXPECT_NE(reg.describe(chain[1]).find("NotoSans-Bold.ttf"), std::string::npos);
    EXPECT_NE(
        reg.describe(reg.chain("NotoSans", false, false, CjkVariant::SC)[0]).find("NotoSans-Regular.ttf"),
        std::string::npos);
    const auto& italic = reg.chain("NotoSans", true, true, CjkVariant::SC);
    EXPECT_NE(reg.describe(italic[0]).find("NotoSans-BoldItalic.ttf"), std::string::npos);
    EXPECT_FALSE(italic[0].synthBold || italic[0].synthItalic);
    // The game's face has one bold file: bold uses it as it is, a slant is made up.
    const auto& houseBoldItalic = reg.chain("FontHouse", true, true, CjkVariant::SC);
    EXPECT_TRUE(houseBoldItalic[0].synthItalic);
    EXPECT_FALSE(houseBoldItalic[0].synthBold);
    // The CJK face follows the text's language: Japanese and Korean get their own faces.
    auto cjkFace = [&](CjkVariant v) {
        for (const auto& f : reg.chain("NotoSans", true, false, v)) {
            std::string d = reg.describe(f);
            if (d.find("NotoSansCJK-Bold.ttc") != std::string::npos) return d.substr(d.find('#'));
        }
        return std::string("none");
    };
    EXPECT_EQ(cjkFace(CjkVariant::JP), "#0");
    EXPECT_EQ(cjkFace(CjkVariant::KR), "#1");
    EXPECT_EQ(cjkFace(CjkVariant::SC), "#2");
    EXPECT_TRUE(reg.hasFont("FontHouse"));
    EXPECT_TRUE(reg.hasFont("_sans"));
    auto names = reg.fontNames();
    EXPECT_EQ(names.front(), "FontHouse");
}

TEST(TextScripts, ArabicIsShapedAndRunsRightToLeft) {
    // Joined letters are narrower than the same letters set apart.
    auto word = fieldWith("المزيد");
    double apart = 0;
    for (const char* letter : {"ا", "ل", "م", "ز", "ي", "د"}) apart += fieldWith(letter)->textWidth();
    EXPECT_LT(word->textWidth(), apart * 0.95);

    // The first letter is the rightmost.
    auto b0 = word->getCharBoundaries(0), b5 = word->getCharBoundaries(5);
    ASSERT_TRUE(b0 && b5);
    EXPECT_GT(b0->x, b5->x);
    EXPECT_NEAR(b0->right(), word->textWidth() + kScriptsGutter, 0.5);

    // Numbers inside Arabic read left to right, and the sentence's first word stays on the right.
    auto mixed = fieldWith("عدد 123 لعبة");
    auto d1 = mixed->getCharBoundaries(4), d3 = mixed->getCharBoundaries(6);
    auto first = mixed->getCharBoundaries(0), last = mixed->getCharBoundaries(11);
    ASSERT_TRUE(d1 && d3 && first && last);
    EXPECT_LT(d1->x, d3->x);
    EXPECT_GT(first->x, d3->x);
    EXPECT_LT(last->x, d1->x);

    // Arabic inside a left-to-right sentence: the sentence keeps its order, the word turns.
    auto inLatin = fieldWith("go مرحبا now");
    auto go = inLatin->getCharBoundaries(0), a0 = inLatin->getCharBoundaries(3),
         a4 = inLatin->getCharBoundaries(7), now = inLatin->getCharBoundaries(9);
    ASSERT_TRUE(go && a0 && a4 && now);
    EXPECT_LT(go->x, a4->x);
    EXPECT_GT(a0->x, a4->x);
    EXPECT_LT(a0->x, now->x);
}
