// HTML text and formats on ranges.
#include <gtest/gtest.h>

#include "engine/text/HtmlText.h"
#include "engine/text/TextField.h"

using namespace engine;

namespace {

// Size 24 and colour 0x3B2A20 are the defaults that the tests expect wherever markup or a range
// format sets nothing else. The width of 600 is the base for the alignment checks.
std::shared_ptr<TextField> field() {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 24, 0x3B2A20));
    tf->setBoxSize(600, 200);
    tf->setWordWrap(true);
    return tf;
}

}  // namespace

TEST(TextHtml, LinksColoursAndBreaksBecomeFormatRanges) {
    auto tf = field();
    tf->setHtmlText(
        "Read our <a href=\"event:hndShowPrivacy\"><b>rules</b></a> and "
        "<font color=\"#FF9715\" size=\"30\">more</font><br>next &amp; &lt;b&gt; &#65;&#x42; &quot;x&apos;");
    // Entities are decoded after tags are recognised, so &lt;b&gt; ends up as the characters <b>
    // and does not start bold text.
    EXPECT_EQ(tf->text(), "Read our rules and more\nnext & <b> AB \"x'");
    EXPECT_EQ(tf->numLines(), 2);

    TextFormat before = tf->getTextFormat(0, 9);
    EXPECT_EQ(before.url, std::string());
    EXPECT_EQ(before.bold, false);
    EXPECT_EQ(before.color, 0x3B2A20u);
    // Ranges leave out their end: "rules" is characters 9 to 13, so it is asked for as 9 to 14.
    TextFormat link = tf->getTextFormat(9, 14);
    EXPECT_EQ(link.url, std::string("event:hndShowPrivacy"));
    EXPECT_EQ(link.bold, true);
    // The link ends where its tag does.
    EXPECT_EQ(tf->getTextFormat(14).url, std::string());
    EXPECT_EQ(tf->getTextFormat(13).url, std::string("event:hndShowPrivacy"));

    TextFormat more = tf->getTextFormat(19, 23);
    EXPECT_EQ(more.color, 0xFF9715u);
    EXPECT_EQ(more.size, 30.0);
    EXPECT_EQ(tf->getTextFormat(18).color, 0x3B2A20u);
    EXPECT_EQ(tf->getTextFormat(23).color, 0x3B2A20u);  // the break after </font>
    // A range over differing characters reports only what they share.
    TextFormat mixed = tf->getTextFormat(17, 21);
    // Characters 17 to 20 are "d mo": two with the default size and colour, two with those of the
    // font tag. Both values therefore come back unset, while the shared font is still reported.
    EXPECT_FALSE(mixed.color.has_value());
    EXPECT_FALSE(mixed.size.has_value());
    EXPECT_EQ(mixed.font, std::string("FontHouse"));
}

TEST(TextHtml, ParagraphsTagsAndWhiteSpace) {
    struct Case {
        const char* name;
        const char* html;
        bool condense;
        const char* text;
    };
    // Paragraphs and list items are separated by a break, with none left after the last one, and
    // \r\n counts as a single break. A numeric entity for zero or for a surrogate turns into
    // U+FFFD, while an entity that is unknown or lacks its semicolon stays as typed.
    const Case cases[] = {
        {"paragraphs", "<p>one</p><p>two</p>", false, "one\ntwo"},
        {"empty paragraph keeps its line", "<p>a</p><p></p><p>b</p>", false, "a\n\nb"},
        {"source line ends break", "a\r\nb\nc", false, "a\nb\nc"},
        {"condensed white space", "  a \n\t b  <br>c", true, "a b\nc"},
        {"unknown tags keep their text", "<span class=\"x\">a</span><img src=\"p.png\"><blink>b</blink>",
         false, "ab"},
        {"dropped content",
         "<head><title>t</title><style>p{}</style></head><body>x<script>y()</script></body>", false, "x"},
        {"comments", "a<!-- hidden <b> -->b", false, "ab"},
        {"list items", "<ul><li>one</li><li>two</li></ul>", false, "\u2022 one\n\u2022 two"},
        {"malformed markup shows as text", "a < b and <b unclosed", false, "a < b and <b unclosed"},
        {"unknown entity shows as text", "&bogus; &amp &#0; &#xD800;", false, "&bogus; &amp \uFFFD \uFFFD"},
        {"unclosed tags end with the text", "<b><i>deep", false, "deep"},
        {"stray closing tags", "</b></a>x</font>", false, "x"},
        {"named entities", "&nbsp;&copy;&mdash;&hellip;", false, "\u00A0\u00A9\u2014\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tf = field();
        tf->setCondenseWhite(c.condense);
        tf->setHtmlText(c.html);
        EXPECT_EQ(tf->text(), c.text);
    }

    auto tf = field();
    tf->setHtmlText("<p align=\"center\">mid</p><p align=\"right\">end</p><p>x</p>");
    // The text is "mid\nend\nx", so 0, 4 and 8 are the first characters of the three paragraphs.
    // The last has no align attribute and must not inherit the one before it.
    EXPECT_EQ(tf->getTextFormat(0).align, TextAlign::Center);
    EXPECT_EQ(tf->getTextFormat(4).align, TextAlign::Right);
    EXPECT_EQ(tf->getTextFormat(8).align, TextAlign::Left);
    auto mid = tf->getCharBoundaries(0), end = tf->getCharBoundaries(6);
    ASSERT_TRUE(mid && end);
    EXPECT_GT(mid->x, 200);
    // Right-aligned text ends 2 units inside the 600 wide box.
    EXPECT_NEAR(end->right(), 598, 1e-6);

    // Signed sizes count from the enclosing size: 24 + 6 = 30, then 30 - 10 = 20. Once both tags
    // are closed, the third character is back at 24.
    tf->setHtmlText("<font size=\"+6\">a<font size=\"-10\">b</font></font><font face=\"NotoSans\">c</font>");
    EXPECT_EQ(tf->getTextFormat(0).size, 30.0);
    EXPECT_EQ(tf->getTextFormat(1).size, 20.0);
    EXPECT_EQ(tf->getTextFormat(2).font, std::string("NotoSans"));
    EXPECT_EQ(tf->getTextFormat(2).size, 24.0);
}

// Writes a field out as markup, reads that into a second field and compares the two character by
// character. The unknown tag at the end and the empty paragraph are there to show that the text
// also survives.
TEST(TextHtml, HtmlTextReadsBackToTheSameFormats) {
    auto tf = field();
    tf->setHtmlText(
        "<p align=\"center\"><b>Privacy</b> &amp; <i>rules</i></p><p><a "
        "href=\"https://example.org/a?b=1&amp;c=2\" "
        "target=\"_blank\"><u>link</u></a> <font color=\"#00FF00\" face=\"NotoSans\">green</font></p><p></p>"
        "<p>\"quotes\" 'and' <tags></p>");
    // These values are set by range and not by the markup above, so they reach the copy only if
    // htmlText writes them out.
    TextFormat outline;
    outline.outlineColor = 0xFFFFFF;
    outline.outlineWidth = 3;
    outline.letterSpacing = 1.5;
    tf->setTextFormat(outline, 0, 7);
    TextFormat lead;
    lead.leading = 4;
    tf->setTextFormat(lead, 20, 21);

    auto copy = field();
    copy->setHtmlText(tf->htmlText());
    ASSERT_EQ(copy->text(), tf->text());
    for (int i = 0; i < tf->length(); ++i) {
        // Formats of line breaks are not compared. Using i as a byte index is right here because
        // the whole text is ASCII.
        if (tf->text()[i] == '\n') continue;
        EXPECT_EQ(copy->getTextFormat(i), tf->getTextFormat(i)) << "character " << i;
    }
    // Writing the copy out again must give the same markup, so repeated saving and loading does
    // not drift.
    EXPECT_EQ(copy->htmlText(), tf->htmlText());
    EXPECT_EQ(tf->getTextFormat(16).url, std::string("https://example.org/a?b=1&c=2"));
    EXPECT_EQ(tf->getTextFormat(16).target, std::string("_blank"));
}

TEST(TextHtml, FormatsOnRangesMergeAndPlainTextResets) {
    auto tf = field();
    tf->setText("Hello world");
    TextFormat red;
    red.color = 0xFF0000;
    tf->setTextFormat(red, 6, 11);
    TextFormat big;
    big.size = 40;
    // "world" is 6 to 10 and this range is 4 to 7, so characters 6 and 7 carry both the red and
    // the size 40.
    tf->setTextFormat(big, 4, 8);
    EXPECT_EQ(tf->getTextFormat(0, 4).size, 24.0);
    EXPECT_EQ(tf->getTextFormat(4, 8).size, 40.0);
    EXPECT_EQ(tf->getTextFormat(6, 8).color, 0xFF0000u);
    EXPECT_EQ(tf->getTextFormat(4).color, 0x3B2A20u);  // merging kept the colour it did not set
    EXPECT_EQ(tf->getTextFormat(10).size, 24.0);
    EXPECT_EQ(tf->getTextFormat(5).font, std::string("FontHouse"));

    tf->appendText("!");
    // Added text takes the default format, not the red of the character before it.
    EXPECT_EQ(tf->getTextFormat(11).color, 0x3B2A20u);
    EXPECT_EQ(tf->getTextFormat(10).color, 0xFF0000u);
    tf->replaceText(0, 5, "Howdy there");
    EXPECT_EQ(tf->text(), "Howdy there world!");

    tf->setTextColor(0x123456);
    EXPECT_EQ(tf->textColor(), 0x123456u);
    EXPECT_EQ(tf->getTextFormat().color, 0x123456u);
    // Plain text takes the default format again.
    tf->setText("fresh");
    EXPECT_EQ(tf->getTextFormat().size, 24.0);
    // setTextColor also changed the default format, so the new colour outlives setText while the
    // size 40 set on a range is gone.
    EXPECT_EQ(tf->getTextFormat().color, 0x123456u);
    // Out-of-range indices are clamped, never past the text.
    tf->setTextFormat(red, 3, 500);
    // "fresh" has 5 characters, so the range 3 to 500 was applied as 3 to 5.
    EXPECT_EQ(tf->getTextFormat(3, 5).color, 0xFF0000u);
    tf->setTextFormat(red, 400, 500);
    EXPECT_EQ(tf->text(), "fresh");
    // Many format changes (fitting a text tries many sizes) keep the format table small.
    for (int s = 100; s > 2; --s) {
        TextFormat f;
        f.size = s;
        tf->setTextFormat(f, 0, 1);
        tf->setTextFormat(f, 1, 2);
    }
    // The loop ends with s = 3, and both characters got it last, so the range reports one shared
    // size.
    EXPECT_EQ(tf->getTextFormat(0, 2).size, 3.0);
}
