// The more-games list screen: its geometry on the 960-unit skin pressed to 768, the scrolling limits
// for 8, 11 and 12 games, arrows, taps only without a drag and only on the row pressed, the grown-ups'
// check before the click, closing, a pool of 11 rows that is recycled, never remade, and rows with
// their icon shown as one picture per game that a recycled row takes again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Raster.h"
#include "engine/store/AppFolders.h"
#include "engine/text/TextField.h"
#include "game/Bootstrap.h"
#include "game/leave/ParentsGateOut.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/VelMora.h"
#include "game/promotion/construct/MoreGamesViewScreen.h"
#include "tests/engine/store/TempDir.h"

namespace nimbleton {
namespace {

using json = nlohmann::json;

class MoreGamesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppFolders::overrideRoot(folders.path());
        ASSERT_TRUE(loadGameAssets());  // into this test's run
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
    }
    void TearDown() override {
        list.reset();
        app.reset();
    }
    // A list of n games (no icons: the addresses lead nowhere) shown on the stage.
    MoreGamesViewScreen& open(int n) {
        list = std::make_unique<MoreGamesApp>("5f1c0a9e3b7d4e21a8c6f0b2d9e4a713",
                                              [this](const GameInfo& g) { clicked.push_back(g.title); });
        auto owned = std::make_unique<MoreGamesViewScreen>(*list);
        view = owned.get();
        list->setView(std::move(owned));
        json games = json::array();
        for (int i = 0; i < n; ++i)
            games.push_back({{"campaign_id", 7},
                             {"id_game", 100 + i},
                             {"title", "Game " + std::to_string(i)},
                             {"icon_url", "ftp://nowhere/icon.png"},
                             {"icon_last_update", "2026-01-01"},
                             {"market_url", "https://store.example/" + std::to_string(i)},
                             {"featured", i % 2}});
        list->newGamesListFromServer({{"total", n}, {"games", games}});
        list->show(&app->stage());
        return *view;
    }
    void frames(int k) {
        for (int i = 0; i < k; ++i) app->step();
    }
    // The icons of the first n games arrive (as from the disk cache): a blue square each.
    void giveIcons(int n) {
        for (int i = 0; i < n; ++i) {
            auto rec = list->getGameInfo(i);
            auto icon = engine::Raster::create(64, 64);
            SDL_FillRect(icon->surface(), nullptr, 0xFF2080E0);
            icon->touch();
            rec->icon_bmp = icon;
            rec->icon_loaded = true;
        }
    }
    // The stage's y of a skin y (the 960-unit skin is pressed to 768).
    static double stageY(double skinY) { return skinY * 768 / 960; }
    // A row's top on the skin.
    double rowTop(int listIndex) const { return -268 + view->container()->y + 128 * listIndex; }
    // The arrow held until the list stands still.
    void holdArrow(const char* name) {
        auto b = view->skin()->child<engine::DisplayObject>(name)->getBounds(&app->stage());
        app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        frames(120);
        app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
        frames(60);
    }
    void drag(double fromY, double toY, int steps) {
        app->pointerDown(640, fromY);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            app->pointerMove(640, fromY + (toY - fromY) * i / steps);
            frames(1);
        }
        app->pointerUp(640, toY);
    }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    engine::Run run;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<MoreGamesApp> list;
    MoreGamesViewScreen* view = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(MoreGamesViewTest, TheListMovesBetweenItsTopAndItsBottomRowAndArrowsShowForMoreThanEight) {
    struct Case {
        int games;
        bool arrows;
        double lastTopAtBottom;  // the last row's top on the skin once scrolled down
    };
    for (const Case& c :
         {Case{5, false, 116 + 4 * 128}, Case{8, false, 831}, Case{11, true, 831}, Case{30, true, 831}}) {
        SCOPED_TRACE(c.games);
        auto& v = open(c.games);
        frames(2);
        EXPECT_DOUBLE_EQ(v.skin()->scaleY, 0.8);
        EXPECT_DOUBLE_EQ(rowTop(0), 116);
        EXPECT_FALSE(v.skin()->child<engine::DisplayObject>("btnUp")->visible);
        EXPECT_EQ(v.skin()->child<engine::DisplayObject>("btnDown")->visible, c.arrows);
        if (c.arrows) {
            holdArrow("btnDown");
        } else {
            for (int i = 0; i < 4; ++i) drag(700, 200, 5), frames(30);
        }
        EXPECT_DOUBLE_EQ(rowTop(c.games - 1), c.lastTopAtBottom);
        EXPECT_FALSE(v.skin()->child<engine::DisplayObject>("btnDown")->visible);
        EXPECT_EQ(v.skin()->child<engine::DisplayObject>("btnUp")->visible, c.arrows);
        // Every row stands at its list index and shows its game.
        for (int p = 0; p < 11; ++p) {  // the pool of 11 rows
            const auto& row = v.row(p);
            EXPECT_DOUBLE_EQ(row.mc->y, row.index * 128.0);
            if (row.index < c.games) {
                EXPECT_EQ(row.mc->child<engine::TextField>("txtTitle")->text(),
                          "Game " + std::to_string(row.index));
            }
        }
        if (c.arrows) holdArrow("btnUp");
        if (!c.arrows)
            for (int i = 0; i < 4; ++i) drag(200, 700, 5), frames(30);
        EXPECT_DOUBLE_EQ(rowTop(0), 116);
        EXPECT_EQ(v.rowsMade(), 11);  // recycled, never remade
        EXPECT_EQ(v.container()->numChildren(), 11);
        list.reset();
    }
}

TEST_F(MoreGamesViewTest, ATapIsAPressAndReleaseOnOneRowWithoutADragAndAsksTheCheckFirst) {
    auto& v = open(12);
    frames(2);
    auto rowY = [&](int i) { return stageY(116 + 128 * i + 60); };
    // Press on one row and release on another: nothing.
    app->pointerDown(400, rowY(1));
    frames(1);
    app->pointerUp(400, rowY(2));
    frames(1);
    EXPECT_FALSE(ParentsGateOut::current());
    // A drag over more than 3 units within a frame: no tap, even back on the row.
    app->pointerDown(400, rowY(1));
    frames(1);
    app->pointerMove(400, rowY(1) - 20);
    frames(1);
    app->pointerMove(400, rowY(1));
    app->pointerUp(400, rowY(1));
    EXPECT_FALSE(ParentsGateOut::current());
    frames(60);
    // A clean tap: the check, then the list's click with the game of the row under the finger.
    std::string expected;
    for (int p = 0; p < 11; ++p) {  // the pool of 11 rows
        auto bounds = v.row(p).mc->getBounds(&app->stage());
        if (v.row(p).mc->visible && bounds.contains(400, stageY(116 + 60)))
            expected = "Game " + std::to_string(v.row(p).index);
    }
    ASSERT_FALSE(expected.empty());
    app->pointerDown(400, stageY(116 + 60));
    frames(1);
    app->pointerUp(400, stageY(116 + 60));
    auto* gate = ParentsGateOut::current();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(clicked.empty());
    gate->fail();
    EXPECT_TRUE(clicked.empty());  // a failed check reports nothing
    app->pointerDown(400, stageY(116 + 60));
    frames(1);
    app->pointerUp(400, stageY(116 + 60));
    ASSERT_TRUE(ParentsGateOut::current());
    ParentsGateOut::current()->answer(ParentsGateOut::current()->result());
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], expected);
}

TEST_F(MoreGamesViewTest, TheCloseButtonDismissesOnceAndTheListComesBackWithItsRows) {
    int dismissed = 0;
    auto sub = VelMora::DISPACHER().listen(VelMora::MOREAPPS_DISMISSED, [&](engine::Event&) { ++dismissed; });
    auto& v = open(5);
    frames(2);
    auto head = v.skin()->child<engine::DisplayObjectContainer>("mcHead");
    auto b = head->child<engine::DisplayObject>("btnClose")->getBounds(&app->stage());
    app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(list->visible());
    EXPECT_FALSE(list->hide());
    EXPECT_EQ(dismissed, 1);  // closing a list that is not visible sends nothing
    list->show(&app->stage());
    EXPECT_TRUE(list->visible());
    EXPECT_TRUE(v.row(4).mc->visible);
    EXPECT_FALSE(v.row(5).mc->visible);
    EXPECT_TRUE(v.row(1).mc->child<engine::DisplayObject>("featured")->visible);
    EXPECT_FALSE(v.row(0).mc->child<engine::DisplayObject>("featured")->visible);
}

TEST_F(MoreGamesViewTest, TheLoadingCircleTurnsThroughNineteenFramesWhileAnIconIsMissing) {
    auto& v = open(3);
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        frames(1);
        seen.push_back(v.row(0).mc->child<engine::MovieClip>("loadingCircle")->currentFrame());
    }
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 19);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
}

TEST_F(MoreGamesViewTest, RowsWithTheirIconShowAsOnePicturePerGameThatScrollingTakesAgain) {
    auto& v = open(30);
    frames(2);
    EXPECT_FALSE(v.showsPicture(0));  // no icon yet: the row's own parts, with the loading circle
    giveIcons(30);
    v.redraw(list->viewList());
    frames(2);
    for (int p = 0; p < 11; ++p) EXPECT_TRUE(v.showsPicture(p)) << p;  // the pool of 11 rows
    EXPECT_EQ(v.rowPicturesDrawn(), 11);
    // The picture shows the icon where the row's icon frame is.
    auto& out = dynamic_cast<engine::HeadlessBackend&>(app->backend());
    auto ico = v.row(0).mc->child<engine::DisplayObjectContainer>("ico");
    auto at = ico->getBounds(&app->stage());
    EXPECT_EQ(out.pixel(int(at.x + at.width / 2), int(at.y + at.height / 2)) & 0xFFFFFF, 0x2080E0u);
    // Down and up once draws every game once; down and up again draws nothing.
    holdArrow("btnDown");
    holdArrow("btnUp");
    EXPECT_EQ(v.rowPicturesDrawn(), 30);
    EXPECT_EQ(v.rowPicturesKept(), 30u);
    holdArrow("btnDown");
    holdArrow("btnUp");
    EXPECT_EQ(v.rowPicturesDrawn(), 30);
    EXPECT_EQ(v.rowsMade(), 11);
    // A game whose title changed is drawn again; a tap on a picture is a tap on its row.
    list->getGameInfo(0)->title = "Renamed";
    v.redraw(list->viewList());
    EXPECT_EQ(v.rowPicturesDrawn(), 31);
    auto b = v.row(1).pic->getBounds(&app->stage());
    app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    ASSERT_TRUE(ParentsGateOut::current());
    ParentsGateOut::current()->answer(ParentsGateOut::current()->result());
    EXPECT_EQ(clicked, std::vector<std::string>{"Game 1"});
}

TEST_F(MoreGamesViewTest, AHiddenListHoldsNoRowPicturesAndMakesThemWhenShown) {
    auto& v = open(30);
    frames(2);
    list->hide();
    giveIcons(30);
    v.redraw(list->viewList());  // the icons arrive while the list is hidden
    frames(2);
    EXPECT_EQ(v.rowPicturesDrawn(), 0);
    EXPECT_EQ(v.rowPicturesKept(), 0u);
    list->show(&app->stage());
    frames(1);
    for (int p = 0; p < 11; ++p) EXPECT_TRUE(v.showsPicture(p)) << p;
    EXPECT_EQ(v.rowPicturesKept(), 11u);
    auto& out = dynamic_cast<engine::HeadlessBackend&>(app->backend());
    auto at = v.row(0).mc->child<engine::DisplayObjectContainer>("ico")->getBounds(&app->stage());
    EXPECT_EQ(out.pixel(int(at.x + at.width / 2), int(at.y + at.height / 2)) & 0xFFFFFF, 0x2080E0u);
    // Closing lets the pictures go; the rows are live again, and opening draws them anew.
    list->hide();
    EXPECT_EQ(v.rowPicturesKept(), 0u);
    EXPECT_FALSE(v.showsPicture(0));
    list->show(&app->stage());
    frames(1);
    EXPECT_TRUE(v.showsPicture(0));
    EXPECT_EQ(v.rowPicturesDrawn(), 22);
}

}  // namespace
}  // namespace nimbleton
