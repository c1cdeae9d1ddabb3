// The promotion banner against the reference server: a showing builds from the campaign already
// received, version 2 turns every 5 s of frame time and pauses 5 s after an arrow, one impression per
// game per showing, its place by bannerAlign, version 1's three thumbs, and a thumb's click only
// after the grown-ups' check; the holder clip a screen places, sized from its own drawn size.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/display/Sprite.h"
#include "engine/text/TextField.h"
#include "game/Bootstrap.h"
#include "game/leave/LeaveUi.h"
#include "game/leave/ParentsGateOut.h"
#include "game/promotion/construct/McVelmoraBanner.h"
#include "game/promotion/construct/Velmora.h"
#include "tests/game/promotion/PromoTestSupport.h"

namespace nimbleton::promotest {
namespace {

// Drives the promotion banner through a headless app at 30 frames a second, so times are expected
// as counts of frames. The results are read from the shared BannerState, from the parameters
// VelMora keeps and from the requests the server recorded. startClient() has to fetch a campaign
// before a showing can build anything, and requests are counted after quiet(), when none is in
// flight. Tests that loop over cases start a new run for each, with its own assets and stage.
class PromotionBannerTest : public PromoTest {
protected:
    // The base goes first: it starts the run that loadGameAssets() loads into and whose stage
    // takes the holder.
    void SetUp() override {
        PromoTest::SetUp();
        ASSERT_TRUE(loadGameAssets());
        holder = std::make_shared<engine::Sprite>();
        r().app->stage().addChild(holder);
    }
    // Shown in a 780 x 300 holder with the holder's own layout.
    void show(const std::string& type = "horizontal") {
        VelMora::show(type, 0, 0, 780, 300, holder.get(), 20, 20, 742, 264, 242);
        r().frames(4);  // the 100 ms wait
    }
    std::string title() const {
        auto& mc = BannerState::get().bannerMc;
        return mc ? mc->child<engine::TextField>("txt")->text() : "";
    }
    // Counts what the server has recorded since the test began, over all showings, so the tests
    // expect running totals.
    std::size_t impressions() const { return sent("index.php:sendData/impression").size(); }
    std::shared_ptr<engine::Sprite> holder;
};

// The campaign has three games, so the index runs 0, 1, 2 and back to 0. Seeing game 0 a second
// time adds no impression, which leaves three.
TEST_F(PromotionBannerTest, TheFirstShowingTurnsThroughTheAuthCampaignEveryFiveSecondsWithOneImpressionEach) {
    show();
    EXPECT_FALSE(BannerState::get().back);  // nothing has arrived yet
    startClient();
    show();
    ASSERT_TRUE(BannerState::get().back);
    EXPECT_EQ(BannerState::get().back->parent(), holder.get());
    const std::string first = title();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(BannerState::get().iconInxNow, 0);
    // With the 4 frames run inside show() this makes 144, still under the 150 of 5 s; the next 15
    // cross that mark.
    r().frames(140);
    EXPECT_EQ(BannerState::get().iconInxNow, 0);
    r().frames(15);
    EXPECT_EQ(BannerState::get().iconInxNow, 1);
    EXPECT_NE(title(), first);
    // Round and back to the first game: still one impression per game.
    r().frames(2 * 151 + 5);
    // The 307 frames hold two turns of 150 with 7 to spare, leading from 1 over 2 to 0.
    EXPECT_EQ(BannerState::get().iconInxNow, 0);
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(impressions(), 3u);
    // The showing asked for the next campaign; a new showing reports its games again.
    EXPECT_GE(sent("index.php:campaign/view").size(), 1u);
    show();
    ASSERT_TRUE(r().quiet());
    // Only the first game of the new showing has been on screen so far: 3 + 1 = 4.
    EXPECT_EQ(impressions(), 4u);
}

// The arrow does not restart the 5 s already running: it holds them for 5 s and then lets the rest
// run out. After 2 s that makes 5 + 3 = 8 s, about 240 frames, to the next turn.
TEST_F(PromotionBannerTest, AnArrowTurnsAtOnceAndPausesTheCarouselForFiveSeconds) {
    startClient();
    show();
    r().frames(60);  // 2 s into the first 5
    auto right = BannerState::get().bannerMc->child<engine::DisplayObject>("btnRight");
    auto b = right->getBounds(&r().app->stage());
    r().app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    r().app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    // No frame has run since the press, so the arrow turns the banner inside the pointer calls.
    EXPECT_EQ(BannerState::get().iconInxNow, 1);
    // 5 s of pause, then the 3 s left of the running 5.
    r().frames(150 + 85);
    EXPECT_EQ(BannerState::get().iconInxNow, 1);
    r().frames(10);
    EXPECT_EQ(BannerState::get().iconInxNow, 2);
    // In the background it stands still.
    r().app->goBackground();
    r().frames(400);
    // 400 frames are over 13 s, enough for two turns if the carousel were running.
    EXPECT_EQ(BannerState::get().iconInxNow, 2);
    r().app->goForeground();
}

TEST_F(PromotionBannerTest, BannerAlignPlacesTheClipAtTheStartTheMiddleOrTheEnd) {
    struct Case {
        int align;
        double x;
    };
    // 264 is the cont_height that show() passes, so the scale is 303.6 / 240 = 1.265 and a width
    // of 290 becomes 366.85.
    const double scale = 264 * 1.15 / 240;
    // The expected x is the middle of the clip: 183.425 is half its width in from the left edge,
    // 390 the middle of the 780 wide holder, and 596.575 half its width in from the right edge.
    for (const Case& c : {Case{-1, 290 * scale / 2}, Case{0, 390}, Case{1, 780 - 290 * scale / 2}}) {
        SCOPED_TRACE(c.align);
        startRun();
        ASSERT_TRUE(loadGameAssets());
        // The holder before this one hung on the stage of a run that has ended, so the new stage
        // gets its own.
        holder = std::make_shared<engine::Sprite>();
        r().app->stage().addChild(holder);
        startClient();
        VelMora::bannerAlign = c.align;
        show();
        auto& mc = BannerState::get().bannerMc;
        ASSERT_TRUE(mc);
        EXPECT_NEAR(mc->x, c.x, 1e-9);
        EXPECT_NEAR(mc->scaleY, scale, 1e-9);
        EXPECT_DOUBLE_EQ(mc->y, 0);
    }
}

TEST_F(PromotionBannerTest, VersionOneFitsThreeThumbsAtEqualGaps) {
    startClient();
    VelMora::bannerVersion = 1;
    VelMora::show("horizontal", 0, 0, 780, 300, holder.get(), 20, 20, 742, 264, 0);
    r().frames(4);
    auto& s = BannerState::get();
    ASSERT_EQ(s.thumbsContainer->numChildren(), 3);
    // Three thumbs share 742 less 5, and those 5 units make four equal gaps. With t = 245.667 and
    // gap = 1.25 the thumbs stand at 1.25, 248.167 and 495.083, and the last ends 1.25 before the
    // right edge.
    const double t = (742 - 5) / 3.0, gap = (742 - 3 * t) / 4;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.icons[std::size_t(i)]->x, gap + i * (t + gap), 1e-9) << i;
}

TEST_F(PromotionBannerTest, AThumbsClickWaitsForTheCheckAndAFailedCheckReportsNothing) {
    startClient();
    show();
    ASSERT_TRUE(r().quiet());
    int clicked = 0;
    auto sub = VelMora::DISPACHER().listen(VelMora::BANNER_CLICKED, [&](engine::Event&) { ++clicked; });
    auto ico = BannerState::get().bannerMc->child<engine::DisplayObjectContainer>("icoCont");
    std::shared_ptr<Frame1> thumb;
    // The thumb is found by its type, not by its place among the children; the last match is kept.
    for (int i = 0; i < ico->numChildren(); ++i)
        if (auto f = std::dynamic_pointer_cast<Frame1>(ico->getChildAt(i))) thumb = f;
    ASSERT_TRUE(thumb);
    auto tap = [&] {
        auto b = thumb->getBounds(&r().app->stage());
        r().app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        r().app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    };
    tap();
    ASSERT_TRUE(ParentsGateOut::current());
    ParentsGateOut::current()->fail();
    // Waiting here gives a click request sent in error time to reach the server, so the empty list
    // below means something.
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(sent("index.php:sendData/click").empty());
    EXPECT_TRUE(r().browser->opened().empty());
    tap();
    // Handing the check its own result() is the way to pass it.
    ParentsGateOut::current()->answer(ParentsGateOut::current()->result());
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(clicked, 1);
    ASSERT_EQ(sent("index.php:sendData/click").size(), 1u);
    const auto form = sent("index.php:sendData/click")[0].form;
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"id_game", thumb->game_id}));
    ASSERT_EQ(r().browser->opened().size(), 1u);
    EXPECT_EQ(r().browser->lastUrl(), thumb->market);
}

// Once in the tree, the holder has its scale back at 1 and its scaled size handed on to
// velmora_btn and to VelMora's parameters. With the old scale left on, the banner, a child of the
// holder, would be scaled a second time.
TEST_F(PromotionBannerTest, TheHolderShowsTheBannerInItsOwnScaledLayoutAndTakesItDownWhenItLeaves) {
    struct Case {
        // In the first case half of 780 x 300 is 390 x 150, and the halves of 742, 264 and 242 are
        // 371, 132 and 121. In the second, 0.2 of 780 leaves 156 beside a height of 300, and the
        // type expected is vertical.
        double scaleX, scaleY;
        const char* type;
        double width, height, cont_x, cont_y, cont_width, cont_height, thumb_size;
    };
    // The drawn holder is 780 x 300; the layout constants of the type, scaled and rounded down.
    const Case cases[] = {
        {0.5, 0.5, "horizontal", 390, 150, 10, 10, 371, 132, 121},
        {0.2, 1.0, "vertical", 156, 300, 9, 10, 137, 285, 93},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        startRun();
        ASSERT_TRUE(loadGameAssets());
        startClient();
        auto screen = std::make_shared<engine::Sprite>();
        screen->name = "coverScreen";
        auto velmora = engine::run().library().createAs<Velmora>("Velmora");
        ASSERT_TRUE(velmora);
        velmora->scaleX = c.scaleX;
        velmora->scaleY = c.scaleY;
        screen->addChild(velmora);
        EXPECT_FALSE(Velmora::getInstance(screen.get()));  // not in the tree yet
        r().app->stage().addChild(screen);
        r().frames(4);  // the banner's 100 ms wait
        EXPECT_EQ(Velmora::getInstance(screen.get()), velmora);
        EXPECT_DOUBLE_EQ(velmora->scaleX, 1);
        EXPECT_DOUBLE_EQ(velmora->scaleY, 1);
        auto btn = velmora->child<engine::DisplayObject>("velmora_btn");
        ASSERT_TRUE(btn);
        EXPECT_FALSE(btn->visible);
        EXPECT_NEAR(btn->width(), c.width, 1e-6);
        EXPECT_NEAR(btn->height(), c.height, 1e-6);
        const auto& p = VelMora::params.get();
        EXPECT_EQ(p.value("type", ""), c.type);
        for (auto [key, want] : {std::pair{"width", c.width},
                                 {"height", c.height},
                                 {"cont_x", c.cont_x},
                                 {"cont_y", c.cont_y},
                                 {"cont_width", c.cont_width},
                                 {"cont_height", c.cont_height},
                                 {"thumb_size", c.thumb_size}})
            EXPECT_NEAR(p.value(key, -1.0), want, 1e-6) << key;
        ASSERT_TRUE(BannerState::get().back);
        EXPECT_EQ(BannerState::get().back->parent(), velmora.get());
        ASSERT_TRUE(BannerState::get().bannerMc);
        EXPECT_TRUE(BannerState::get().bannerMc->onStage());
        if (c.scaleX == c.scaleY) {
            // Drawn: the banner's card stands in the middle of the holder's area on the empty stage.
            velmora->x = 200;
            velmora->y = 100;
            ASSERT_TRUE(r().quiet());
            r().frames(2);
            auto& out = dynamic_cast<engine::HeadlessBackend&>(r().app->backend());
            const auto dir = std::filesystem::path(NIMBLETON_GEN_DIR) / ".." / "promo-screens";
            std::filesystem::create_directories(dir);
            out.savePng((dir / "banner_holder.png").string());
            // The first point is 195 across, the middle of the 390 wide holder, and 140 down,
            // within its 150; (20, 700) lies outside the holder.
            EXPECT_NE(out.pixel(200 + 195, 100 + 140), out.pixel(20, 700));
            velmora->x = velmora->y = 0;
        }

        // show() builds the banner again from the same size (with the campaign the first asked for).
        ASSERT_TRUE(r().quiet());
        // The scale is 1 by now, so the same cont_width comes out again only if the size no longer
        // depends on it.
        velmora->show();
        r().frames(4);
        ASSERT_TRUE(BannerState::get().back);
        EXPECT_NEAR(VelMora::params.get().value("cont_width", -1.0), c.cont_width, 1e-6);

        engine::LogCapture logs;
        velmora->setVisible(false);
        EXPECT_TRUE(logs.contains("[velmora] set visible false"));
        EXPECT_FALSE(velmora->visible);
        velmora->setVisible(true);
        EXPECT_TRUE(logs.contains("[velmora] set visible true"));

        // The screen goes: the banner goes with it.
        screen->removeFromParent();
        // The test still holds screen and velmora here, so it is leaving the stage that takes the
        // banner down, not the end of the holder.
        EXPECT_FALSE(BannerState::get().back);
        EXPECT_TRUE(VelMora::dataLoaded.get().is_null());
    }
}

// The banner is a child of the panel, where a press resumes the game. A press on the thumb
// therefore has to end at the banner, or the panel would be gone before the release that opens the
// check.
TEST_F(PromotionBannerTest, OnTheResumePanelAPressOnTheBannerGoesToItsThumbAndAPressElsewhereResumes) {
    startClient();
    ASSERT_TRUE(r().quiet());
    // The panel comes up on the return from the background, so LeaveUi has to exist before the app
    // goes there.
    auto ui = std::make_unique<LeaveUi>(r().app->stagePtr(), nullptr);
    r().app->goBackground();
    r().app->goForeground();
    ASSERT_TRUE(ui->resumeOn);
    r().frames(4);  // the banner's 100 ms wait
    ASSERT_TRUE(BannerState::get().back);
    ASSERT_EQ(BannerState::get().back->parent(), ui->clip().get());
    auto ico = BannerState::get().bannerMc->child<engine::DisplayObjectContainer>("icoCont");
    std::shared_ptr<Frame1> thumb;
    for (int i = 0; i < ico->numChildren(); ++i)
        if (auto f = std::dynamic_pointer_cast<Frame1>(ico->getChildAt(i))) thumb = f;
    ASSERT_TRUE(thumb);
    auto b = thumb->getBounds(&r().app->stage());
    r().app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_TRUE(ui->resumeOn) << "the press stays on the banner";
    EXPECT_TRUE(ui->onScreen());
    r().app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    auto* gate = ParentsGateOut::current();
    ASSERT_TRUE(gate);
    gate->answer(gate->result());
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(sent("index.php:sendData/click").size(), 1u);
    EXPECT_EQ(r().browser->lastUrl(), thumb->market);
    // Passing the check and opening the market leaves the panel up; it takes a press outside the
    // banner to close it.
    EXPECT_TRUE(ui->resumeOn);
    // Anywhere else on the panel the game goes on.
    r().app->pointerDown(100, 700);
    r().app->pointerUp(100, 700);
    EXPECT_FALSE(ui->resumeOn);
    EXPECT_FALSE(ui->onScreen());
    EXPECT_FALSE(BannerState::get().back);
}

}  // namespace
}  // namespace nimbleton::promotest
