// Measurement that fitting texts and press areas rely on: line breaking, character boxes, auto size.
#include <gtest/gtest.h>

#include "engine/text/TextField.h"
#include "engine/text/Unicode.h"

using namespace engine;

namespace {

// The inset of a text field's text on every side, in design units.
constexpr double kMeasureGutter = 2;

// The box height is fixed at 300, so tests vary only the width, of which the gutters on both sides
// take 4 units. A width of 200 leaves 196 for a line.
std::shared_ptr<TextField> field(double width, const std::string& text, double size = 20, bool wrap = true) {
    auto tf = TextField::create();
    TextFormat f("FontHouse", size, 0x3B2A20);
    tf->setDefaultTextFormat(f);
    tf->setBoxSize(width, 300);
    tf->setWordWrap(wrap);
    tf->setText(text);
    return tf;
}

// Joins the lines with nothing in between, so comparing the result with the source text shows that
// wrapping dropped, doubled or moved no character, the space at each break included.
std::string allLines(const TextField& tf) {
    std::string s;
    for (int i = 0; i < tf.numLines(); ++i) s += tf.getLineText(i);
    return s;
}

}  // namespace

TEST(TextWrap, BreaksAtSpacesWithinTheBox) {
    const std::string text = "The kitten needs a bandage on her paw and a warm blanket";
    auto one = field(2000, text);
    EXPECT_EQ(one->numLines(), 1);
    auto tf = field(200, text);
    EXPECT_GE(tf->numLines(), 3);
    EXPECT_LE(tf->textWidth(), 200 - 2 * kMeasureGutter + 1e-6);
    EXPECT_EQ(allLines(*tf), text);
    // The last line is left out because it ends with the text's last word, not with the space at
    // which a line was broken.
    for (int i = 0; i + 1 < tf->numLines(); ++i) {
        std::string line = tf->getLineText(i);
        EXPECT_EQ(line.back(), ' ') << "line " << i << " ends inside a word: " << line;
        EXPECT_LE(tf->getLineMetrics(i).width, 196 + 1e-6);
    }
    // Lines stack without gaps, and the text height covers them all.
    double y = 0;
    for (int i = 0; i < tf->numLines(); ++i) y += tf->getLineMetrics(i).height;
    EXPECT_NEAR(tf->textHeight(), y, 1e-6);
    // Without word wrap the text runs on in one line.
    auto nowrap = field(200, text, 20, false);
    // Same width as the wrapped field above, so only the wrap flag accounts for the single line,
    // which may run past the 196 units the box has for text.
    EXPECT_EQ(nowrap->numLines(), 1);
    EXPECT_GT(nowrap->textWidth(), 196);
}

TEST(TextWrap, LineBreaksAndLongWords) {
    struct Case {
        const char* name;
        double width;
        const char* text;
        // Both bounds are inclusive. Cases that break by width get a range, since the exact count
        // depends on glyph widths; cases with explicit breaks, and the empty text, name one exact
        // count.
        int minLines, maxLines;
    };
    // In the first case "\r\n" counts as one break, so "\n", "\r\n" and "\r" make three breaks and
    // four lines, not five.
    const Case cases[] = {
        {"explicit breaks", 1000, "one\ntwo\r\nthree\rfour", 4, 4},
        {"trailing break adds an empty line", 1000, "one\n", 2, 2},
        {"empty text is one line", 1000, "", 1, 1},
        {"a word wider than the box is cut", 60, "Supercalifragilistic", 3, 20},
        {"Chinese breaks between characters", 100, "更多游戏更多游戏更多游戏", 3, 12},
        {"Japanese breaks between characters", 100, "より多くゲームより多くゲーム", 3, 14},
        {"Thai breaks between clusters", 90, "เกมเพิ่มเติมเกมเพิ่มเติม", 2, 20},
        {"Korean breaks at spaces first", 120, "더 많은 게임더 많은 게임", 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tf = field(c.width, c.text);
        EXPECT_GE(tf->numLines(), c.minLines);
        EXPECT_LE(tf->numLines(), c.maxLines);
        EXPECT_LE(tf->textWidth(), std::max(c.width - 4, 0.0) + 1e-6);
        std::string joined;
        for (int i = 0; i < tf->numLines(); ++i) joined += tf->getLineText(i);
        std::string plain;
        // Line texts come back without their break characters, so these are taken out of the
        // source too. Going byte by byte is fine for the Thai and CJK cases, because in UTF-8
        // neither byte value occurs inside a longer sequence.
        for (char ch : std::string(c.text)) {
            if (ch != '\n' && ch != '\r') plain += ch;
        }
        EXPECT_EQ(joined, plain);
    }
    // Thai marks stay with their consonant: no line starts with a mark.
    auto thai = field(60, "เกมเพิ่มเติมเกมเพิ่มเติม");
    // Starts at the second line, as the first begins where the text does and not at a chosen
    // break. The line is decoded first because a mark is recognised by its code point, not by a
    // UTF-8 byte.
    for (int i = 1; i < thai->numLines(); ++i) {
        std::u32string line = unicode::decodeUtf8(thai->getLineText(i));
        ASSERT_FALSE(line.empty());
        EXPECT_FALSE(unicode::isMark(line[0])) << "line " << i;
    }
}

TEST(TextMeasure, CharacterBoxesFollowEachOther) {
    auto tf = field(1000, "Hello, doctor Pip!");
    const int n = tf->length();
    auto first = tf->getCharBoundaries(0);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->x, kMeasureGutter, 1e-6);
    EXPECT_NEAR(first->y, kMeasureGutter, 1e-6);
    // Each box has to begin where the one before it ended. Without gaps or overlaps the last right
    // edge, less the left gutter, equals the text width, which is checked after the loop.
    double prevRight = first->x;
    for (int i = 0; i < n; ++i) {
        auto b = tf->getCharBoundaries(i);
        ASSERT_TRUE(b) << i;
        EXPECT_NEAR(b->x, prevRight, 1e-6) << i;
        EXPECT_GT(b->width, 0) << i;
        EXPECT_NEAR(b->height, tf->getLineMetrics(0).ascent + tf->getLineMetrics(0).descent, 1e-6);
        prevRight = b->right();
        // The point in the middle of a box finds that character again.
        EXPECT_EQ(tf->getCharIndexAtPoint(b->x + b->width / 2, b->y + b->height / 2), i);
    }
    EXPECT_NEAR(prevRight - kMeasureGutter, tf->textWidth(), 1e-6);
    EXPECT_FALSE(tf->getCharBoundaries(n));
    EXPECT_FALSE(tf->getCharBoundaries(-1));
    // A point beyond the end of the line gives -1 rather than the nearest character.
    EXPECT_EQ(tf->getCharIndexAtPoint(prevRight + 50, 10), -1);

    // Boxes of a second line start again at the left, below the first; line breaks have no box.
    auto two = field(1000, "ab\ncd");
    // The line break takes up index 2 although it has no box, so 'c' is character 3.
    auto c = two->getCharBoundaries(3), a = two->getCharBoundaries(0);
    ASSERT_TRUE(c && a);
    EXPECT_NEAR(c->x, a->x, 1e-6);
    EXPECT_GT(c->y, a->y + a->height - 1e-6);
    EXPECT_FALSE(two->getCharBoundaries(2));
    EXPECT_EQ(two->getLineIndexOfChar(3), 1);
    EXPECT_EQ(two->getLineOffset(1), 3);
    // The length counts the break: 'a', 'b' and '\n' make 3, so a line's offset plus its length is
    // the next line's offset.
    EXPECT_EQ(two->getLineLength(0), 3);
}

TEST(TextMeasure, SizeAlignmentAndSpacing) {
    auto small = field(1000, "Install", 20), big = field(1000, "Install", 40);
    EXPECT_NEAR(big->textWidth() / small->textWidth(), 2.0, 0.15);
    EXPECT_GT(big->textHeight(), small->textHeight() * 1.8);

    auto centred = field(400, "Play");
    TextFormat c;
    c.align = TextAlign::Center;
    centred->setTextFormat(c);
    auto b = centred->getCharBoundaries(0);
    ASSERT_TRUE(b);
    // The free space is what 396 units leave beside the text, and half of it goes to the left,
    // after the gutter.
    EXPECT_NEAR(b->x, kMeasureGutter + (396 - centred->textWidth()) / 2, 1e-6);
    TextFormat r;
    r.align = TextAlign::Right;
    centred->setTextFormat(r, 1, 2);  // a paragraph format reaches the whole paragraph
    auto last = centred->getCharBoundaries(3);
    ASSERT_TRUE(last);
    // The right edge is the box width less one gutter: 400 - 2.
    EXPECT_NEAR(last->right(), 398, 1e-6);

    auto spaced = field(1000, "abc");
    double plain = spaced->textWidth();
    TextFormat ls;
    ls.letterSpacing = 5;
    spaced->setTextFormat(ls);
    // Spacing is added after each of the three letters, the last one too: 3 * 5 = 15. The sum also
    // relies on the format's unset fields leaving font and size as they were.
    EXPECT_NEAR(spaced->textWidth(), plain + 15, 1e-6);

    auto led = field(1000, "a\nb");
    double h = led->textHeight();
    TextFormat lead;
    lead.leading = 10;
    led->setTextFormat(lead);
    EXPECT_NEAR(led->textHeight(), h + 10, 1e-6);  // the last line's leading does not count
}

TEST(TextMeasure, AutoSizeKeepsItsEdge) {
    struct Case {
        TextFieldAutoSize mode;
        double keep;  // 0 left edge, 0.5 centre, 1 right edge
    };
    for (Case c : {Case{TextFieldAutoSize::Left, 0}, Case{TextFieldAutoSize::Center, 0.5},
                   Case{TextFieldAutoSize::Right, 1}}) {
        auto tf = field(300, "Hi", 20, false);
        tf->x = 100;
        // Taken before auto size is switched on, since that resizes the box and may move x. With x
        // at 100 and a width of 300, the kept edge is 100, 250 or 400.
        double edge = tf->x + c.keep * tf->boxWidth();
        tf->setAutoSize(c.mode);
        EXPECT_NEAR(tf->boxWidth(), tf->textWidth() + 4, 1e-6);
        EXPECT_NEAR(tf->boxHeight(), tf->textHeight() + 4, 1e-6);
        EXPECT_NEAR(tf->x + c.keep * tf->boxWidth(), edge, 1e-6);
        // A longer text makes the box grow where the first step fitted it to "Hi"; the same edge
        // has to hold again.
        tf->setText("Hello there, doctor");
        EXPECT_NEAR(tf->width(), tf->textWidth() + 4, 1e-6);
        EXPECT_NEAR(tf->x + c.keep * tf->boxWidth(), edge, 1e-6);
    }
    // With word wrap the width stays and the height follows the lines.
    auto wrapped = field(120, "The kitten needs a bandage", 20, true);
    wrapped->setAutoSize(TextFieldAutoSize::Left);
    EXPECT_DOUBLE_EQ(wrapped->boxWidth(), 120);
    EXPECT_NEAR(wrapped->boxHeight(), wrapped->textHeight() + 4, 1e-6);
    EXPECT_GT(wrapped->numLines(), 1);
}

TEST(TextMeasure, WidthSetsTheBoxNotTheScale) {
    auto tf = field(100, "Hello", 20, false);
    tf->scaleX = 2;
    EXPECT_DOUBLE_EQ(tf->width(), 200);
    tf->setWidth(300);
    EXPECT_DOUBLE_EQ(tf->scaleX, 2);
    // The width asked for is the one seen after scaling, so the box gets 300 / 2 = 150 and the
    // scale stays 2.
    EXPECT_DOUBLE_EQ(tf->boxWidth(), 150);
    EXPECT_DOUBLE_EQ(tf->width(), 300);
    tf->setHeight(40);
    EXPECT_DOUBLE_EQ(tf->boxHeight(), 40);
    // Hit points are in the field's own unscaled units: 149 is inside the 150-wide box and 151
    // outside, although width() reports 300.
    EXPECT_TRUE(tf->hitSelf(149, 39));
    EXPECT_FALSE(tf->hitSelf(151, 10));
    double v = 0;
    ASSERT_TRUE(tf->setNumber("width", 100));
    ASSERT_TRUE(tf->getNumber("width", v));
    EXPECT_DOUBLE_EQ(v, 100);
}
