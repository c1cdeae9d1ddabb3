// Text fields in the display tree: link clicks, the cached picture, and fonts that are missing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Stage.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/TextEvent.h"
#include "engine/text/TextField.h"
#include "tests/engine/text/TextCanvas.h"

using namespace engine;

namespace {

// The markup lays out as "Tap here or there": "here" is characters 4 to 7 and "there" 12 to 16.
// The tests below rely on these positions.
std::shared_ptr<TextField> linkField() {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 30, 0x000000));
    tf->setBoxSize(500, 60);
    tf->setHtmlText(
        "Tap <a href=\"event:hndShowPrivacy\">here</a> or <a href=\"https://example.org/\">there</a>");
    return tf;
}

// Middle of character i in stage coordinates, where pointer events are given. The index counts
// characters of the laid-out text, not of the markup, and localToGlobal takes in the field's
// position and scale.
Point centreOf(const TextField& tf, int i) {
    auto b = tf.getCharBoundaries(i);
    EXPECT_TRUE(b);
    return tf.localToGlobal({b->x + b->width / 2, b->y + b->height / 2});
}

}  // namespace

TEST(TextField, ClickOnLinkDispatchesLinkEvent) {
    auto stage = Stage::create();
    auto tf = linkField();
    tf->x = 40;
    tf->y = 30;
    // Moved and stretched in one direction only, so a click finds its character just when the
    // stage point is turned back into the field's own coordinates.
    tf->scaleX = 1.5;
    stage->addChild(tf);
    std::vector<std::string> links;
    int bubbled = 0;
    tf->addEventListener(TextEvent::LINK, ListenerId(&links, "t"), [&](Event& e) {
        auto* te = dynamic_cast<TextEvent*>(&e);
        ASSERT_NE(te, nullptr);
        links.push_back(te->text);
    });
    // Listening on the parent as well shows that the link event bubbles up from the field.
    stage->addEventListener(TextEvent::LINK, ListenerId(&bubbled, "t"), [&](Event&) { ++bubbled; });
    std::vector<std::string> opened;
    // The opener is a replaceable static hook, so the test records the address here instead of
    // having it opened.
    TextField::openUrl = [&](const std::string& url, const std::string&) { opened.push_back(url); };

    auto click = [&](Point p) {
        stage->pointerDown(p.x, p.y);
        stage->pointerUp(p.x, p.y);
    };
    click(centreOf(*tf, 5));  // "here"
    ASSERT_EQ(links.size(), 1u);
    // The "event:" prefix is taken off before the text reaches the listener, and such a link is
    // not passed to openUrl.
    EXPECT_EQ(links[0], "hndShowPrivacy");
    EXPECT_EQ(bubbled, 1);
    EXPECT_TRUE(opened.empty());

    click(centreOf(*tf, 1));              // plain text
    click(tf->localToGlobal({480, 30}));  // inside the box, past the text
    EXPECT_EQ(links.size(), 1u);

    click(centreOf(*tf, 14));  // "there"
    // An ordinary address does both: listeners get it whole, and openUrl is called with it.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1], "https://example.org/");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/");

    // A field that takes no pointer sends no link events.
    tf->mouseEnabled = false;
    click(centreOf(*tf, 5));
    EXPECT_EQ(links.size(), 2u);
}

TEST(TextField, LinkStyleDrawsOverLinkCharacters) {
    auto tf = linkField();
    // Character 6 is the "r" of "here", measured before the link style so that the two widths can
    // be compared.
    double plain = tf->getCharBoundaries(6)->width;
    TextFormat style;
    style.bold = true;
    style.size = 40;
    style.color = 0xFF9715;
    tf->setLinkFormat(style);
    // Bold at size 40 is wider than the field's own 30, so the link style takes part in layout and
    // not just in colour.
    EXPECT_GT(tf->getCharBoundaries(6)->width, plain);
    // The stored format stays the text's own.
    EXPECT_EQ(tf->getTextFormat(4, 8).size, 30.0);
    EXPECT_NE(tf->htmlText().find("size=\"30\""), std::string::npos);
}

TEST(TextField, PictureIsCachedWhileMovingAndFading) {
    TextCanvas canvas(640, 400);
    auto stage = Stage::create();
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 32, 0x000000));
    tf->setBoxSize(300, 50);
    tf->setText("Hello doctor");
    stage->addChild(tf);

    canvas.draw(*stage);
    EXPECT_EQ(tf->rasterizations(), 1u);
    EXPECT_GT(canvas.darkPixels({0, 0, 300, 50}), 200);

    tf->x = 200;
    tf->y = 150;
    tf->alpha = 0.5;
    // Position, alpha and colour are applied when the finished picture is copied, so none of them
    // may cause another rasterization.
    tf->colorTransform.redMultiplier = 0.3;
    canvas.draw(*stage);
    tf->scaleX = tf->scaleY = 1.05;  // same scale step
    canvas.draw(*stage);
    EXPECT_EQ(tf->rasterizations(), 1u);
    EXPECT_EQ(canvas.darkPixels({0, 0, 200, 150}), 0);  // nothing left where it was
    // Black at alpha 0.5 on white leaves ink of about 127, right at the limit darkPixels uses, so
    // full alpha is restored before counting.
    tf->alpha = 1;
    canvas.draw(*stage);
    EXPECT_GT(canvas.darkPixels({200, 150, 320, 60}), 200);

    tf->scaleX = tf->scaleY = 1.5;  // a new step draws again, sharper
    canvas.draw(*stage);
    EXPECT_EQ(tf->rasterizations(), 2u);
    tf->setText("Hello nurse");
    canvas.draw(*stage);
    EXPECT_EQ(tf->rasterizations(), 3u);
    // Nothing has changed since the last draw, so the count has to stay at 3.
    canvas.draw(*stage);
    EXPECT_EQ(tf->rasterizations(), 3u);
}

TEST(TextField, LongTextDrawsOnlyWhatIsSeen) {
    TextCanvas canvas(640, 400);
    auto stage = Stage::create();
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("NotoSans", 22, 0x000000));
    tf->setBoxSize(600, 100);
    tf->setWordWrap(true);
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Privacy rules paragraph " + std::to_string(i) + ". ";
    tf->setText(text);
    // The height can be set only now, since textHeight depends on how the text wraps at width 600.
    tf->setHeight(tf->textHeight() + 100);
    ASSERT_GT(tf->boxHeight(), 3000);
    stage->addChild(tf);
    canvas.draw(*stage);
    uint64_t first = tf->rasterizations();
    // The canvas shows 400 units of a field over 3000 tall. The visible part may lie in one band
    // or cross into a second, so one or two pictures are enough.
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 2u);
    // Scrolling the field brings other bands into view; those already drawn are kept.
    tf->y = -1500;
    canvas.draw(*stage);
    EXPECT_GT(tf->rasterizations(), first);
    EXPECT_GT(canvas.darkPixels({0, 0, 600, 400}), 1000);
    uint64_t after = tf->rasterizations();
    tf->y = 0;
    canvas.draw(*stage);
    // Back at the top the first bands are shown again from the cache, so scrolling to and fro
    // costs nothing new.
    EXPECT_EQ(tf->rasterizations(), after);
}

TEST(TextField, BorderAndBackgroundFillTheBox) {
    TextCanvas canvas(640, 400);
    auto tf = TextField::create();
    tf->setBoxSize(100, 40);
    tf->setBackground(true);
    tf->setBackgroundColor(0x000000);
    canvas.draw(*tf);
    // 100 * 40 = 4000: the black fill covers each pixel of the box and, by the next check, none to
    // its right.
    EXPECT_EQ(canvas.darkPixels({0, 0, 100, 40}), 4000);
    EXPECT_EQ(canvas.darkPixels({100, 0, 20, 40}), 0);
    // The background has to go first, or its black would hide whether the border leaves the inside
    // empty.
    tf->setBackground(false);
    tf->setBorder(true);
    canvas.draw(*tf);
    EXPECT_EQ(canvas.darkPixels({0, 0, 100, 1}), 100);
    EXPECT_EQ(canvas.darkPixels({10, 10, 80, 20}), 0);
}

// The font folder belongs to the shared run() object, so a changed folder would reach later tests.
// It is saved while the fixture is built, before the test body runs, and TearDown puts it back
// even when an assertion has ended the body early.
class TextFontsTest : public ::testing::Test {
protected:
    void TearDown() override { run().fonts().setFolder(saved_); }
    std::string saved_ = run().fonts().folder();
};

TEST_F(TextFontsTest, MissingFontFileIsLoggedAndFallsBack) {
    // The family's only file does not exist, so a text with width and no missing glyphs can only
    // have been served by another font.
    run().fonts().registerFont("BrokenFace", {"no-such-font.ttf"});
    LogCapture log;
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("BrokenFace", 24));
    tf->setText("Still readable");
    EXPECT_GT(tf->textWidth(), 50);
    EXPECT_EQ(tf->missingGlyphs(), 0);
    EXPECT_TRUE(log.contains("no-such-font.ttf")) << log.text();
    EXPECT_TRUE(log.contains("BrokenFace")) << log.text();

    // An unknown family name is logged once and served by the default family.
    log.clear();
    auto other = TextField::create();
    other->setDefaultTextFormat(TextFormat("NoSuchFamily", 24));
    other->setText("abc");
    // A second text makes the field look the family up again. The first and last places of the
    // name in the log must then be the same, which means it was logged once.
    other->setText("abcd");
    EXPECT_GT(other->textWidth(), 20);
    EXPECT_TRUE(log.contains("NoSuchFamily")) << log.text();
    EXPECT_EQ(log.text().find("NoSuchFamily"), log.text().rfind("NoSuchFamily"));
}

TEST_F(TextFontsTest, EverySizeOfAFileComesFromTheBytesFirstRead) {
    // The process id keeps test runs at the same time out of each other's folders.
    auto dir =
        std::filesystem::temp_directory_path() / ("nimbleton-held-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Removes the folder however the test body ends, including an early return.
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{dir};
    // A copy is used because the test overwrites this file further down.
    std::filesystem::copy_file(std::filesystem::path(saved_) / "Quicksand-Bold.ttf",
                               dir / "Quicksand-Bold.ttf");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // font is looked up.
    std::ofstream(dir / "Broken.ttf") << "this is not a font file at all";
    run().fonts().setFolder(dir.string());
    run().fonts().registerFont("BrokenFace", {"Broken.ttf"});
    LogCapture log;
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 24));
    tf->setText("Hello");
    const double w24 = tf->textWidth();
    EXPECT_GT(w24, 40);

    // The file changes on disk once read: the larger size still comes from the bytes read first.
    std::ofstream(dir / "Quicksand-Bold.ttf", std::ios::trunc) << "gone";
    tf->setDefaultTextFormat(TextFormat("FontHouse", 48));
    // The text is set again because plain text takes the default format, which has just changed to
    // 48.
    tf->setText("Hello");
    // Twice the size should give twice the width, with some room for rounding: a width of 60 at
    // size 24 allows 111 to 129.
    EXPECT_NEAR(tf->textWidth(), 2 * w24, 0.15 * w24);
    TextCanvas canvas(640, 400);
    // Drawing needs glyph shapes as well as widths, so this shows that they too come from the held
    // bytes.
    canvas.draw(*tf);
    EXPECT_GT(canvas.darkPixels({0, 0, 320, 80}), 200);
    EXPECT_FALSE(log.contains("unreadable")) << log.text();

    // A file that is no font is logged as unreadable, and the chain's next font serves the text.
    auto broken = TextField::create();
    broken->setDefaultTextFormat(TextFormat("BrokenFace", 24));
    broken->setText("abc");
    EXPECT_GT(broken->textWidth(), 20);
    EXPECT_TRUE(log.contains("Font file unreadable")) << log.text();
    EXPECT_TRUE(log.contains("Broken.ttf")) << log.text();
}

// With an empty font folder the field must still give widths, wrap at 120 and report character
// boxes, so callers need no special case. Drawing has only to finish here; what it leaves on the
// canvas is not checked.
TEST_F(TextFontsTest, NoFontsAtAllStillLaysOutAndDraws) {
    auto empty =
        std::filesystem::temp_directory_path() / ("nimbleton-no-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{empty};
    run().fonts().setFolder(empty.string());
    LogCapture log;
    TextCanvas canvas(640, 400);
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 24));
    tf->setWordWrap(true);
    tf->setBoxSize(120, 100);
    tf->setHtmlText("Hello <b>world</b> and more words here");
    EXPECT_GT(tf->textWidth(), 0);
    EXPECT_GT(tf->numLines(), 1);
    EXPECT_TRUE(tf->getCharBoundaries(2));
    canvas.draw(*tf);
    EXPECT_TRUE(log.contains("Quicksand-Bold.ttf")) << log.text();
    EXPECT_TRUE(log.contains("Font file missing")) << log.text();
}
