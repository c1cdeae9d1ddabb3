// What a text field draws stays where its layout says it is: a line that the layout lets fill the box
// is drawn inside the box, with its last word whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/display/RenderContext.h"
#include "engine/text/TextField.h"
#include "tests/engine/text/TextCanvas.h"
#include "engine/text/Unicode.h"

using namespace engine;

namespace {

// The inset of a text field's text on every side, in design units.
constexpr double kGutter = 2;

std::shared_ptr<TextField> field(const char* font, double size, double width, const std::string& text,
                                 bool wrap, double scale) {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat(font, size, 0x000000));
    tf->setWordWrap(wrap);
    tf->setBoxSize(width, 420);
    tf->setText(text);
    tf->scaleX = tf->scaleY = scale;
    return tf;
}

}  // namespace

// Words were measured one by one but drawn as one run per line; the run's own rounding and shaping
// made a full line several units wider than measured, so its last glyphs were cut at the box edge.
TEST(TextInk, FullLinesAreDrawnInsideTheBoxWithTheirLastWordWhole) {
    struct Case {
        const char* name;
        const char* font;
        double size;
        double scale;
        const char* text;
    };
    const char* privacy =
        "You do not need an account to play. There is no chat and no way to share anything with other "
        "people, and nothing you make in the game leaves the device unless a grown-up chooses to save or "
        "print a picture.";
    const Case cases[] = {
        {"NotoSans 28", "NotoSans", 28, 1, privacy},
        {"NotoSans 28 at a smaller scale", "NotoSans", 28, 0.84, privacy},
        {"FontHouse 30", "FontHouse", 30, 1, privacy},
        {"Cyrillic", "NotoSans", 28, 1,
         "Тебе не нужна учётная запись, чтобы играть. Здесь нет чата и нет способа поделиться чем-либо "
         "с другими людьми, и ничто из игры не покидает устройство."},
        {"Arabic, right to left", "NotoSans", 28, 1,
         "لا تحتاج إلى حساب لكي تلعب. لا توجد دردشة ولا طريقة لمشاركة أي شيء مع أشخاص آخرين، ولا يغادر "
         "أي شيء تصنعه في اللعبة الجهاز إلا إذا اختار شخص كبير حفظ صورة أو طباعتها."},
    };
    TextCanvas canvas(1200, 500);
    ASSERT_TRUE(canvas.renderer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reported box, and one that the first line fills exactly.
        auto wide = field(c.font, c.size, 1012, c.text, true, c.scale);
        ASSERT_GE(wide->numLines(), 2);
        const double full = wide->getLineMetrics(0).width + 2 * kGutter;
        for (double boxW : {1012.0, full}) {
            SCOPED_TRACE("box " + std::to_string(boxW));
            auto tf = field(c.font, c.size, boxW, c.text, true, c.scale);
            ASSERT_EQ(tf->getLineText(0), wide->getLineText(0));
            canvas.draw(*tf);
            const double s = c.scale;
            for (int i = 0; i < tf->numLines(); ++i) {
                SCOPED_TRACE("line " + std::to_string(i) + ": " + tf->getLineText(i));
                TextLineMetrics m = tf->getLineMetrics(i);
                ASSERT_LE(m.x + m.width, boxW - kGutter + 1e-6);
                double top = kGutter;
                for (int k = 0; k < i; ++k) top += tf->getLineMetrics(k).height;
                // Rows above the baseline and below where the marks and tails of the line above
                // may reach (line heights are capped for scripts with tall stacks of marks).
                auto ink = canvas.inkIn(0, static_cast<int>(std::ceil((top + 0.3 * m.ascent) * s)),
                                        canvas.surface->w, static_cast<int>((top + m.ascent) * s));
                ASSERT_GE(ink.right, 0);
                // At the field's own scale glyphs land on whole units; other scales may round by
                // part of a unit, which the gutter takes up.
                const double slack = s == 1 ? 1e-6 : 1;
                EXPECT_LE(ink.right / s, m.x + m.width + slack);
                EXPECT_LE(ink.right / s, boxW - kGutter + slack);
                EXPECT_GE(ink.left / s, m.x - 1 - slack);
            }

            // The word at the right end of the first line has all of its ink, as it has alone.
            std::u32string line = unicode::decodeUtf8(tf->getLineText(0));
            const bool rtl = std::string(c.name).find("right to left") != std::string::npos;
            int b = 0, e = static_cast<int>(line.size());
            while (e > 0 && unicode::isSpace(line[e - 1])) --e;
            if (rtl) {
                e = 0;
                while (e < static_cast<int>(line.size()) && !unicode::isSpace(line[e])) ++e;
            } else {
                b = e;
                while (b > 0 && !unicode::isSpace(line[b - 1])) --b;
            }
            double wordLeft = 1e9;
            for (int k = b; k < e; ++k) wordLeft = std::min(wordLeft, tf->getCharBoundaries(k)->x);
            const double lineBottom = (kGutter + tf->getLineMetrics(0).ascent) * s;
            auto inLine = canvas.inkIn(static_cast<int>(std::floor(wordLeft * s)) - 1, 0, canvas.surface->w,
                                       static_cast<int>(lineBottom + tf->getLineMetrics(0).descent * s));
            std::string word = unicode::encodeUtf8(line.substr(b, e - b));
            auto aloneField = field(c.font, c.size, 1100, word, false, c.scale);
            canvas.draw(*aloneField);
            auto alone = canvas.inkIn(0, 0, canvas.surface->w, canvas.surface->h);
            ASSERT_GT(alone.sum, 0) << word;
            EXPECT_NEAR(static_cast<double>(inLine.sum), static_cast<double>(alone.sum), 0.02 * alone.sum)
                << word;
            EXPECT_NEAR(inLine.right - inLine.left, alone.right - alone.left, 1) << word;
        }
    }
}
