// Game4 on a headless app without the shell: choosing items, dragging the pieces, the palette and
// its limits, reset, the show, and the saved and printed picture. The road from the cover and the
// replay follow in the end-to-end test of level 4.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/TestPrinter.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/store/AppFolders.h"
#include "game/code/Game4.h"
#include "game/code/main.h"
#include "tests/game/code/ShellTestApp.h"

namespace nimbleton {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

// The JPEG standard's luminance and chrominance tables (natural order) and the zigzag order the
// file stores them in; quality 80 scales them by 40 %.
const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Entry i is the natural index of the i-th stored value: entry 2 is 8, so the third stored value
// is the first one of the second row.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Gives the scaled table in file order, so it compares directly with the bytes read from the
// picture. Adding 50 before the integer division rounds to nearest: 16 becomes 690 / 100 = 6 and
// 99 becomes 4010 / 100 = 40. The clamp keeps a value within one byte and above zero, though
// neither table here comes near those ends.
std::vector<int> atQuality80(const int* table) {
    std::vector<int> out(64);
    for (int i = 0; i < 64; ++i) out[i] = std::clamp((table[kZigzag[i]] * 40 + 50) / 100, 1, 255);
    return out;
}

// A file that can't be opened yields an empty vector, not an error, so the caller checks first
// that the file exists.
std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own folder, save dialog, printer and log, with a Game4 already open on the
// stage. The helpers look up buttons and pieces by name at the moment of use and drive them
// through pointer events, in the same way as a finger would.
class Game4Test : public testing::ShellTestApp {
protected:
    void SetUp() override {
        ShellTestApp::SetUp();
        // The random suffix keeps runs at the same time from sharing a folder, and so from seeing
        // each other's files.
        root = std::filesystem::temp_directory_path() /
               ("nimbleton-game4-" + std::to_string(std::random_device{}()));
        // Set before open(), so that folders the game asks for lie under root; the test of the
        // cancelled save depends on this when it looks for root/home/Pictures.
        engine::AppFolders::overrideRoot(root);
        dialog = std::make_shared<engine::TestSaveDialog>();
        engine::run().installSaveDialog(dialog);
        printer = std::make_shared<engine::TestPrinter>();
        engine::run().installPrinter(printer);
        // The sink holds a plain pointer to this fixture, so TearDown() has to take it out before
        // the fixture goes.
        engine::setLogSink([this](const std::string& line, bool) { logLines.push_back(line); });
        // Chosen before open(), because the game picks the pet's frame from it; the first test
        // expects frame 2.
        main::petId = 2;
        open();
    }
    // The game is let go first, while the services it was given still stand, and the folder is
    // deleted last. The error code form of remove_all keeps a failed deletion from throwing out of
    // the teardown.
    void TearDown() override {
        game.reset();
        engine::setLogSink(nullptr);
        engine::run().installSaveDialog(nullptr);
        engine::run().installPrinter(nullptr);
        ShellTestApp::TearDown();
        engine::AppFolders::clearOverride();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Puts a new Game4 on the current app, set up before it joins the stage. A test that replaces
    // the app calls this again. The assertion leaves this helper alone on failure, not the test
    // that called it.
    void open() {
        game = make<Game4>("Game4");
        ASSERT_TRUE(game);
        game->init();
        app->stage().addChild(game);
        frames(1);
    }

    // Bounds taken against no object are in stage coordinates, which is what the pointer calls are
    // fed here. A box at x 100 with width 40 gives 120.
    static Point centre(const DisplayObjectPtr& o) {
        engine::Rect b = o->getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // The frame between press and release lets the game react to the press before the release
    // arrives.
    void tap(Point p) {
        app->pointerDown(p.x, p.y);
        frames(1);
        app->pointerUp(p.x, p.y);
        frames(1);
    }
    // A button that isn't there is recorded as a failure here instead of being dereferenced; the
    // calling test still runs on.
    void tap(const DisplayObjectPtr& o) {
        ASSERT_TRUE(o);
        tap(centre(o));
    }
    MovieClipPtr tab(int n) {
        auto tabs = game->toolBox()->child<MovieClip>("bts");
        return tabs ? tabs->child<MovieClip>("bt" + std::to_string(n)) : nullptr;
    }
    MovieClipPtr item(const std::string& name) {
        return game->con() ? game->con()->child<MovieClip>(name) : nullptr;
    }
    // Opens the item's category and page, then presses it.
    void choose(const std::string& name) {
        // The first letter is enough to tell the kinds apart: yf items are under tab 1, ts under
        // tab 2 and wj under tab 3.
        int category = name[0] == 'y' ? 1 : name[0] == 't' ? 2 : 3;
        tap(tab(category));
        // Reads a single digit, so this works for item numbers up to 9.
        int number = name[2] - '0';
        // The first page holds two items in category 1 and three in the others: yf3 is on page 2,
        // ts3 on page 1 and wj5 on page 2.
        int page = number > (category == 1 ? 2 : 3) ? 2 : 1;
        // One press is enough in either direction, since there are two pages and the right button
        // wraps from the second to the first.
        if (game->con()->currentFrame() != page) tap(game->toolBox()->getChildByName("rightBt"));
        tap(item(name));
    }
    MovieClipPtr palette(int n) { return game->tools()->child<MovieClip>("t" + std::to_string(n)); }
    // Presses the piece, moves it by (dx, dy) and lets go over it.
    void drag(const MovieClipPtr& piece, double dx, double dy) {
        // The start point is taken once, before the press. The piece moves during the drag, so
        // asking for its centre again would shift the path.
        Point p = centre(piece);
        app->pointerDown(p.x, p.y);
        frames(1);
        // Four equal moves, as a finger makes, instead of one jump: a dx of -60 passes -15, -30
        // and -45. The last move already reaches the point of release.
        for (int i = 1; i <= 4; ++i) {
            app->pointerMove(p.x + dx * i / 4, p.y + dy * i / 4);
            frames(1);
        }
        app->pointerUp(p.x + dx, p.y + dy);
        frames(1);
    }
    // The buttons found depend on the frame of bts: resetBt is looked up before the show, saveBt
    // and printfBt after it has begun.
    DisplayObjectPtr bottom(const std::string& name) { return game->bts()->getChildByName(name); }
    // Matches part of a line, among the lines logged since SetUp(); nothing clears them in
    // between, so an earlier line counts too.
    bool logged(const std::string& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    std::filesystem::path root;
    std::shared_ptr<engine::TestSaveDialog> dialog;
    std::shared_ptr<engine::TestPrinter> printer;
    std::shared_ptr<Game4> game;
    std::vector<std::string> logLines;
};

TEST_F(Game4Test, OpensWithThePetUndressedAndThePaletteHiddenAboveEverything) {
    EXPECT_EQ(game->pets()->currentFrame(), 2);
    EXPECT_FALSE(game->ts()->visible);
    EXPECT_FALSE(game->wj()->visible);
    EXPECT_FALSE(game->cloth()->visible);
    EXPECT_FALSE(game->tools()->visible);
    // On the stage itself, the top of all.
    EXPECT_EQ(game->tools()->parent(), &app->stage());
    EXPECT_EQ(app->stage().getChildIndex(game->tools().get()), app->stage().numChildren() - 1);
    // The rest places are the positions the pieces have on opening. Later tests compare against
    // them after dragging.
    EXPECT_EQ(game->tsRest.x, game->ts()->x);
    EXPECT_EQ(game->wjRest.y, game->wj()->y);
}

// While the game is on, the palette hangs on the stage and not under the game, so removing the
// game alone would leave it behind. It has to return to the game, which is then off the stage
// itself.
TEST_F(Game4Test, ThePaletteLeavesTheStageWithTheScreen) {
    game->removeFromParent();
    EXPECT_EQ(game->tools()->parent(), game.get());
    EXPECT_FALSE(game->tools()->stage());
}

TEST_F(Game4Test, PressedItemSinksUntilReleasedAnywhereAndDressesThePet) {
    tap(tab(2));
    auto hat = item("ts2");
    ASSERT_TRUE(hat);
    // A copy of the numbers, because hat is the live object and is about to move by 5 in both
    // directions.
    Point home{hat->x, hat->y};
    Point p = centre(hat);
    app->pointerDown(p.x, p.y);
    frames(1);
    EXPECT_DOUBLE_EQ(hat->x, home.x + 5);
    EXPECT_DOUBLE_EQ(hat->y, home.y + 5);
    // The release comes far from the item, so a game listening for it on the item alone would
    // leave the item sunk and the pet undressed.
    app->pointerMove(200, 300);
    app->pointerUp(200, 300);
    frames(1);
    EXPECT_DOUBLE_EQ(hat->x, home.x);
    EXPECT_DOUBLE_EQ(hat->y, home.y);
    EXPECT_TRUE(game->ts()->visible);
    EXPECT_EQ(game->ts()->currentFrame(), 2);
    EXPECT_TRUE(logged("ts"));

    // An outfit from the second page of its category.
    choose("yf3");
    EXPECT_TRUE(game->cloth()->visible);
    EXPECT_EQ(game->cloth()->currentFrame(), 3);
    choose("wj5");
    EXPECT_TRUE(game->wj()->visible);
    EXPECT_EQ(game->wj()->currentFrame(), 5);
}

// With two pages, right goes 1 to 2 and back to 1, and left from 1 goes to 2.
TEST_F(Game4Test, PagesWrapAroundBothWays) {
    tap(tab(3));
    auto pages = game->con();
    tap(game->toolBox()->getChildByName("rightBt"));
    EXPECT_EQ(pages->currentFrame(), 2);
    tap(game->toolBox()->getChildByName("rightBt"));
    EXPECT_EQ(pages->currentFrame(), 1);
    tap(game->toolBox()->getChildByName("leftBt"));
    EXPECT_EQ(pages->currentFrame(), 2);
}

TEST_F(Game4Test, DraggedPieceStaysWhereReleasedAndThePaletteComes50Below) {
    choose("ts1");
    auto hat = game->ts();
    Point before{hat->x, hat->y};
    Point grab = centre(hat);
    drag(hat, -60, 40);
    // The pointer moves in stage units but the piece's x counts in those of the scaled pet, hence
    // the division. At a scale of 0.5, 60 on the stage would be 120 for the piece.
    EXPECT_NEAR(hat->x - before.x, -60 / game->pets()->scaleX, 1.0);
    EXPECT_NEAR(hat->y - before.y, 40 / game->pets()->scaleY, 1.0);
    ASSERT_TRUE(game->currentTarget);
    // The target is the art inside the piece, not the piece. Sizing and turning therefore leave
    // the piece's own position and scale alone.
    EXPECT_EQ(game->currentTarget->parent(), hat.get());
    ASSERT_TRUE(game->tools()->visible);
    // The palette follows the point of release, not the piece's origin: 60 left of the grab, and
    // 40 + 50 = 90 below it.
    EXPECT_NEAR(game->tools()->x, grab.x - 60, 0.01);
    EXPECT_NEAR(game->tools()->y, grab.y + 40 + 50, 0.01);
    // A press on the background puts the palette away.
    tap(Point{640, 120});
    EXPECT_FALSE(game->tools()->visible);
}

TEST_F(Game4Test, PaletteSizesAndTurnsWithinItsLimits) {
    struct Case {
        int button, presses;
        double scale, rotation;
    };
    // From size 1: ten steps of 0.1 reach 2, five reach 0.5; further presses change nothing.
    for (Case c : {Case{1, 14, 2.0, 0}, Case{2, 9, 0.5, 0}, Case{3, 2, 1.0, 20}, Case{4, 3, 1.0, -30}}) {
        // Choosing again puts the piece back at its rest place, so the small drags of the four
        // rounds don't add up.
        choose("wj2");
        // The drag is needed for its release, which sets currentTarget and shows the palette; the
        // distance doesn't matter.
        drag(game->wj(), 10, 0);
        auto art = game->currentTarget;
        ASSERT_TRUE(art);
        // The round before may have left the art at size 2 or 0.5, so each case sets its own
        // start.
        art->scaleX = art->scaleY = 1;
        art->rotation = 0;
        // More presses than the limits allow: without them 14 would reach 2.4 and 9 would sink to
        // 0.1. A turn is 10 degrees a press, so two give 20 and three the other way give -30.
        for (int i = 0; i < c.presses; ++i) tap(palette(c.button));
        EXPECT_DOUBLE_EQ(art->scaleX, c.scale) << "t" << c.button;
        EXPECT_DOUBLE_EQ(art->scaleY, c.scale) << "t" << c.button;
        EXPECT_DOUBLE_EQ(art->rotation, c.rotation) << "t" << c.button;
    }
}

// Taking off clears the target together with the piece and the palette. The drag by 80 and 30 must
// not survive into the next item of the kind.
TEST_F(Game4Test, TakeOffHidesThePieceAndTheSameKindBringsItBackAtItsRestPlace) {
    choose("ts4");
    drag(game->ts(), 80, 30);
    tap(palette(5));
    EXPECT_FALSE(game->ts()->visible);
    EXPECT_FALSE(game->currentTarget);
    EXPECT_FALSE(game->tools()->visible);
    // Without a target the palette does nothing (it is hidden; its buttons still get no target).
    choose("ts5");
    EXPECT_TRUE(game->ts()->visible);
    EXPECT_EQ(game->ts()->currentFrame(), 5);
    EXPECT_DOUBLE_EQ(game->ts()->x, game->tsRest.x);
    EXPECT_DOUBLE_EQ(game->ts()->y, game->tsRest.y);
}

TEST_F(Game4Test, ResetPutsTheHeadPieceBackButLeavesTheNeckPieceWhereItWasDragged) {
    choose("yf1");
    choose("ts2");
    choose("wj3");
    drag(game->ts(), 100, 0);
    drag(game->wj(), -90, 50);
    // Noted after the drag, as the place the neck piece should still have once reset has hidden
    // it.
    Point dragged{game->wj()->x, game->wj()->y};
    tap(Point{640, 120});  // the palette away first: it may lie over the button
    tap(bottom("resetBt"));
    EXPECT_FALSE(game->ts()->visible);
    EXPECT_FALSE(game->wj()->visible);
    EXPECT_FALSE(game->cloth()->visible);
    EXPECT_DOUBLE_EQ(game->ts()->x, game->tsRest.x);
    EXPECT_DOUBLE_EQ(game->wj()->x, dragged.x);
    EXPECT_DOUBLE_EQ(game->wj()->y, dragged.y);
    // The dragged place lasts until the next item of the kind is chosen, which brings the piece
    // back to rest.
    choose("wj1");
    EXPECT_DOUBLE_EQ(game->wj()->x, game->wjRest.x);
    EXPECT_DOUBLE_EQ(game->wj()->y, game->wjRest.y);
}

TEST_F(Game4Test, ANewItemOfAKindStartsAtTheRestPlaceAtScaleOne) {
    choose("ts2");
    drag(game->ts(), 120, 80);
    // Set by hand, because the palette scales the art inside and would leave the piece's own scale
    // at 1.
    game->ts()->scaleX = game->ts()->scaleY = 1.4;
    choose("ts3");
    EXPECT_EQ(game->ts()->currentFrame(), 3);
    EXPECT_DOUBLE_EQ(game->ts()->x, game->tsRest.x);
    EXPECT_DOUBLE_EQ(game->ts()->y, game->tsRest.y);
    EXPECT_DOUBLE_EQ(game->ts()->scaleX, 1);
    EXPECT_DOUBLE_EQ(game->ts()->scaleY, 1);
}

TEST_F(Game4Test, ShowPutsThePetOnTheShowBackgroundWhereItStoodAndEndsDragging) {
    choose("ts1");
    // Taken in stage coordinates before the pet changes parent; its own x and y may differ
    // afterwards while it stands still on screen.
    Point onScreen = game->pets()->localToGlobal({0, 0});
    tap(bottom("showBt"));
    EXPECT_TRUE(game->showMode());
    EXPECT_FALSE(game->toolBox()->visible);
    EXPECT_EQ(game->bts()->currentFrame(), 2);
    EXPECT_EQ(game->bg()->currentFrame(), 2);
    for (const char* b : {"moreBt", "saveBt", "printfBt", "replayBt"}) EXPECT_TRUE(bottom(b)) << b;
    EXPECT_EQ(game->pets()->parent(), game.get());
    frames(16);  // half a second at 30 frames a second
    auto box = game->bg()->getChildByName("box");
    ASSERT_EQ(game->pets()->parent(), box.get());
    Point now = game->pets()->localToGlobal({0, 0});
    EXPECT_NEAR(now.x, onScreen.x, 0.01);
    EXPECT_NEAR(now.y, onScreen.y, 0.01);
    // The pieces no longer follow the finger.
    Point before{game->ts()->x, game->ts()->y};
    // The same drag moved the piece before the show, so an unchanged position means dragging has
    // ended.
    drag(game->ts(), 100, 100);
    EXPECT_DOUBLE_EQ(game->ts()->x, before.x);
    EXPECT_DOUBLE_EQ(game->ts()->y, before.y);
}

TEST_F(Game4Test, SavedPictureIsTheShowAsABaselineJpegAtQuality80) {
    choose("yf2");
    choose("ts2");
    choose("wj4");
    tap(bottom("showBt"));
    // Long enough for the half second after which the pet moves into the show background, so
    // screen and picture show the same scene.
    frames(40);
    auto* screen = static_cast<engine::HeadlessBackend&>(app->backend()).surface();
    std::filesystem::path target = root / "chosen" / "Nimbleton.jpg";
    std::filesystem::create_directories(target.parent_path());
    // The answer is laid down before the press, so the dialog has it when the game asks.
    dialog->reply(engine::TestSaveDialog::Reply::Choose, target);
    tap(bottom("saveBt"));
    frames(2);
    ASSERT_EQ(dialog->proposed().size(), 1u);
    EXPECT_EQ(dialog->proposed()[0].filename(), "Nimbleton.jpg");
    ASSERT_TRUE(std::filesystem::exists(target));

    auto bytes = readFile(target);
    std::vector<std::vector<int>> tables;
    bool baseline = false, progressive = false;
    // Starts at 2 to skip the two byte start marker, then goes from segment to segment until the
    // image data.
    for (std::size_t i = 2; i + 4 < bytes.size();) {
        if (bytes[i] != 0xFF) break;
        int marker = bytes[i + 1];
        // The length is stored high byte first and counts its own two bytes but not the marker,
        // which is why the next segment is at i + 2 + len.
        std::size_t len = (bytes[i + 2] << 8) | bytes[i + 3];
        if (marker == 0xC0) baseline = true;
        if (marker == 0xC2) progressive = true;
        // One segment may hold several tables, each a leading byte and 64 values. A length of 67
        // gives one table and 132 gives two; the leading byte is skipped.
        if (marker == 0xDB)
            for (std::size_t p = i + 4; p + 65 <= i + 2 + len; p += 65)
                tables.emplace_back(bytes.begin() + p + 1, bytes.begin() + p + 65);
        // After this marker comes compressed data, which can't be walked by segment lengths.
        if (marker == 0xDA) break;
        i += 2 + len;
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(progressive);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], atQuality80(kLuma));
    EXPECT_EQ(tables[1], atQuality80(kChroma));

    SDL_Surface* loaded = IMG_Load(target.c_str());
    ASSERT_TRUE(loaded);
    SDL_Surface* pic = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(pic->w, 1280);
    ASSERT_EQ(pic->h, 768);
    // Above the bottom buttons (which are not part of bg) the picture is what the screen shows.
    auto px = [](SDL_Surface* s, int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                       y * s->pitch + x * 4);
    };
    double diff = 0;
    int n = 0;
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 1280; x += 7) {
            std::uint32_t a = px(pic, x, y), b = px(screen, x, y);
            // Compares red, green and blue and leaves out alpha, which a JPEG doesn't carry.
            for (int sh : {16, 8, 0}) diff += std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF));
            n += 3;
        }
    // JPEG loses detail, so the average difference per channel is limited instead of asking for
    // equal pixels. Steps of 7 give 86 rows of 183 samples.
    EXPECT_LT(diff / n, 4.0);
    SDL_FreeSurface(pic);
}

TEST_F(Game4Test, PictureIs1280By768WhateverTheWindowSize) {
    // The game goes before the app it stands on; open() then makes another on the smaller window.
    game.reset();
    app.reset();
    app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(640, 400), 30);
    open();
    tap(bottom("showBt"));
    frames(20);
    auto pic = game->picture();
    EXPECT_EQ(pic->width(), 1280);
    EXPECT_EQ(pic->height(), 768);
    // Opaque all over, and the show background reaches the far corner.
    EXPECT_EQ(pic->getPixel32(1279, 767) >> 24, 0xFFu);
    EXPECT_NE(pic->getPixel32(1279, 767) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Game4Test, CancelledSaveWritesNothingAndASecondPressKeepsTheOpenDialog) {
    tap(bottom("showBt"));
    frames(20);
    // Keeps the dialog open across both presses. One proposal and no closing show that the second
    // press neither opened another dialog nor replaced the first.
    dialog->reply(engine::TestSaveDialog::Reply::Wait);
    tap(bottom("saveBt"));
    tap(bottom("saveBt"));
    EXPECT_EQ(dialog->proposed().size(), 1u);
    EXPECT_EQ(dialog->closed(), 0);
    dialog->reply(engine::TestSaveDialog::Reply::Cancel);
    frames(2);
    EXPECT_FALSE(dialog->open());
    // Not even an empty folder may appear, neither the usual one nor the one the saving test makes
    // for itself under its own root.
    EXPECT_FALSE(std::filesystem::exists(root / "home" / "Pictures"));
    EXPECT_FALSE(std::filesystem::exists(root / "chosen"));
}

TEST_F(Game4Test, PrintsOnePageOfThePictureAndLogsAFailureWithoutMore) {
    tap(bottom("showBt"));
    frames(20);
    tap(bottom("printfBt"));
    frames(2);
    ASSERT_EQ(printer->jobs().size(), 1u);
    EXPECT_EQ(printer->jobs()[0].picture.width, 1280);
    EXPECT_EQ(printer->jobs()[0].picture.height, 768);
    EXPECT_TRUE(logged("[Game4] printed"));

    // The printer's message has to reach the log as it is, while the show stays open.
    printer->failWith("no printer: the print service is not running");
    tap(bottom("printfBt"));
    frames(2);
    EXPECT_TRUE(logged("no printer: the print service is not running"));
    EXPECT_TRUE(game->showMode());
    EXPECT_FALSE(game->disposed());
}

}  // namespace
}  // namespace nimbleton
