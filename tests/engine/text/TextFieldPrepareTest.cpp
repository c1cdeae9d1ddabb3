// A text field's pictures drawn ahead of its first showing: made for the scale it shows at, then only
// copied, with the same pixels as a field drawn the usual way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "tests/engine/text/TextCanvas.h"

using namespace engine;

namespace {

// Two fields built here are alike in text, place and scale, so a difference in their pixels can
// only come from drawing one ahead.
std::shared_ptr<TextField> field(const std::string& text) {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 32, 0x000000));
    tf->setBoxSize(300, 50);
    tf->setText(text);
    tf->x = 40;
    tf->y = 60;
    tf->scaleX = tf->scaleY = 1.5;
    return tf;
}

// Compares row by row, stepping by each surface's own pitch and reading only the w * 4 bytes that
// hold pixels, so row padding cannot matter. Both surfaces must have the same size.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                        static_cast<const uint8_t*>(b->pixels) + y * b->pitch, size_t(a->w) * 4) != 0)
            return false;
    }
    return true;
}

}  // namespace

TEST(TextFieldPrepare, DrawnAheadThenOnlyCopiedWithThePixelsOfAUsualDrawing) {
    TextCanvas ahead(640, 400), usual(640, 400);
    auto stageA = Stage::create(), stageB = Stage::create();
    auto prepared = field("Hello doctor");
    auto plain = field("Hello doctor");
    stageA->addChild(prepared);
    stageB->addChild(plain);

    // The field sits directly on the stage, so its local matrix is the one it will be drawn with.
    const Matrix world = prepared->localMatrix();
    EXPECT_FALSE(prepared->preparedFor(world));
    EXPECT_TRUE(prepared->prepareFor(world));
    EXPECT_TRUE(prepared->preparedFor(world));
    EXPECT_EQ(prepared->rasterizations(), 1u);

    ahead.draw(*stageA);
    usual.draw(*stageB);
    EXPECT_EQ(prepared->rasterizations(), 1u);
    // The 300 by 50 box at scale 1.5 covers 450 by 75 pixels from (40, 60).
    EXPECT_GT(ahead.darkPixels({40, 60, 450, 75}), 200);
    EXPECT_TRUE(samePixels(ahead.surface, usual.surface));

    // Another scale step, or another text, is not what was made.
    EXPECT_FALSE(prepared->preparedFor(Matrix::scale(3, 3) * world));
    prepared->setText("Hello nurse");
    EXPECT_FALSE(prepared->preparedFor(world));
}

TEST(TextFieldPrepare, ATallTextIsMadeABandACallAndAnEmptyBoxNeedsNothing) {
    auto stage = Stage::create();
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 32, 0x000000));
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
    tf->setBoxSize(300, 3000);
    tf->setText(text);
    stage->addChild(tf);

    // Starts at 1 because the call that finally returns true does not enter the loop body: false,
    // false, true gives 3. The limit of 20 stops a field that never finishes.
    int calls = 1;
    while (!tf->prepareFor(Matrix{}) && calls < 20) ++calls;
    EXPECT_GT(calls, 1);
    // One picture for each call, so a caller can spread the work of a tall text over several
    // frames.
    EXPECT_EQ(tf->rasterizations(), uint64_t(calls));
    EXPECT_TRUE(tf->preparedFor(Matrix{}));

    auto empty = TextField::create();
    empty->setBoxSize(0, 40);
    EXPECT_TRUE(empty->preparedFor(Matrix{}));
    EXPECT_TRUE(empty->prepareFor(Matrix{}));
    EXPECT_EQ(empty->rasterizations(), 0u);
}
