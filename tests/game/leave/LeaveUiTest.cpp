// The leave and resume overlay: what brings each panel up, what the keys do, the music, the shell's
// flags, the 1280 x 768 geometry with the banner's area, and the ad banner while it is on screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "game/Bootstrap.h"
#include "engine/display/Sprite.h"
#include "game/ads/AdMobController.h"
#include "game/ads/SimulatedAdsSdk.h"
#include "game/leave/LeaveUi.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/VelMora.h"

namespace nimbleton {
namespace {

// Drives a LeaveUi on a headless app with keys, pointer presses and trips to the background, and
// judges it by its panels, its events and what it asks of this shell. The shell answers from plain
// fields that a test sets beforehand, and it records each activateSound call in order, so the
// exact sequence of music switches can be checked. The fixture collects the names of the four open
// and close events in the same way. A test must clear the recorded sounds itself when earlier
// steps would blur what it wants to see.
struct FakeShell : engine::Sprite, LeaveUiShell {
    bool preloader = false;
    bool chartBoost = false;
    bool hasChartBoost = false;
    std::vector<bool> sound;
    std::shared_ptr<AdMobController> ad;
    bool shellPreloaderActive() const override { return preloader; }
    // Hands out the address of the flag, not its value, so the overlay can clear it. Null means
    // that the shell has no such flag at all.
    bool* shellChartBoostInterstitial() override { return hasChartBoost ? &chartBoost : nullptr; }
    void activateSound(bool on) override { sound.push_back(on); }
    AdMobController* shellAdMob() const override { return ad.get(); }
};

class LeaveUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadGameAssets());
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        shell = std::make_shared<FakeShell>();
        app->stage().addChild(shell);
        ui = std::make_unique<LeaveUi>(app->stagePtr(), shell);
        events.clear();
        // Each handler keeps its own copy of name and appends it, so events holds the order of
        // openings and closings. The handlers point at the fixture, and subs keeps the
        // subscriptions until TearDown.
        for (auto name : {"LEAVEUI_RESUME_OPEN", "LEAVEUI_LEAVE_OPEN", "LEAVEUI_RESUME_CLOSE", "LEAVEUI_LEAVE_CLOSE"})
            subs += ui->listen(name, [this, name](engine::Event&) { events.push_back(name); });
    }
    // The subscriptions go before the overlay they listen to, and the overlay before the app's
    // stage. The SDK is installed through a static call, not held by the fixture, so it is taken
    // out here or it would outlast the test.
    void TearDown() override {
        subs.clear();
        ui.reset();
        AdsSdk::install(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    // Both helpers also require the other panel to be hidden, so a state with both panels visible
    // counts as neither.
    bool resumeShown() const { return ui->onScreen() && ui->resumePanel()->visible && !ui->leavePanel()->visible; }
    bool leaveShown() const { return ui->onScreen() && ui->leavePanel()->visible && !ui->resumePanel()->visible; }
    void pressAt(double x, double y) {
        app->pointerDown(x, y);
        app->pointerUp(x, y);
    }
    // Takes the bounds in stage coordinates, because that is where the pointer works; the panels
    // are moved and scaled, so local bounds would miss.
    void pressOn(const engine::DisplayObjectPtr& o) {
        auto b = o->getBounds(&app->stage());
        pressAt(b.x + b.width / 2, b.y + b.height / 2);
    }

    // Members are destroyed in reverse order, so the platform and the run, declared first, outlive
    // the app, the shell and the overlay.
    engine::Platform platform{true};
    engine::Run run;
    std::unique_ptr<engine::App> app;
    std::shared_ptr<FakeShell> shell;
    std::unique_ptr<LeaveUi> ui;
    std::vector<std::string> events;
    engine::Subscriptions subs;
};

TEST_F(LeaveUiTest, GoingToTheBackgroundBringsUpTheResumePanelAndATapResumesWithMusic) {
    engine::LogCapture logs;
    app->goBackground();
    EXPECT_TRUE(ui->backgroundMode);
    EXPECT_TRUE(ui->resumeOn);
    EXPECT_TRUE(resumeShown());
    EXPECT_TRUE(logs.contains("[LEAVEUI] displayResumeUIonResumeUI"));
    // One entry with the value false: the music was switched off exactly once, and coming back
    // later adds nothing until the tap.
    EXPECT_EQ(shell->sound, std::vector<bool>{false});
    app->goForeground();
    EXPECT_FALSE(ui->backgroundMode);
    EXPECT_TRUE(logs.contains("onActivate"));
    EXPECT_TRUE(resumeShown());  // stays until tapped
    pressAt(100, 700);           // anywhere
    EXPECT_FALSE(ui->onScreen());
    EXPECT_FALSE(ui->resumeOn);
    EXPECT_EQ(shell->sound, (std::vector<bool>{false, true}));
    EXPECT_EQ(events, (std::vector<std::string>{"LEAVEUI_RESUME_OPEN", "LEAVEUI_RESUME_CLOSE"}));
}

TEST_F(LeaveUiTest, TheShellsFlagsHoldTheResumePanelBack) {
    // The preloader flag is only read, so the test has to reset it; the second flag below is used
    // up by one trip to the background.
    shell->preloader = true;
    app->goBackground();
    EXPECT_TRUE(ui->backgroundMode);
    EXPECT_FALSE(ui->onScreen());
    app->goForeground();
    shell->preloader = false;

    shell->hasChartBoost = true;
    shell->chartBoost = true;
    app->goBackground();
    EXPECT_FALSE(ui->onScreen());
    EXPECT_FALSE(shell->chartBoost);  // cleared, so the next time the panel comes up
    app->goForeground();
    app->goBackground();
    EXPECT_TRUE(resumeShown());
}

TEST_F(LeaveUiTest, TheBackKeyAsksToLeaveAndNeverClosesTheApp) {
    // A trip to the background and back leaves the resume panel up, so the back key is tested
    // while it has to replace that panel.
    app->goBackground();
    app->goForeground();
    ASSERT_TRUE(ui->resumeOn);
    // Drops the false recorded on the way to the background, so the checks below see only what the
    // keys and buttons do.
    shell->sound.clear();
    app->key(engine::Keys::BACK);
    EXPECT_TRUE(app->running());
    EXPECT_TRUE(leaveShown());
    EXPECT_FALSE(ui->resumeOn);
    pressOn(ui->leavePanel()->child<engine::DisplayObject>("leaveui_no"));
    EXPECT_FALSE(ui->onScreen());
    EXPECT_TRUE(shell->sound.empty());  // no closes without turning the music on
    EXPECT_EQ(events.back(), "LEAVEUI_LEAVE_CLOSE");

    // The menu key brings up the same question as the back key.
    app->key(engine::Keys::MENU);
    EXPECT_TRUE(leaveShown());
    pressOn(ui->leavePanel()->child<engine::DisplayObject>("leaveui_yes"));
    EXPECT_FALSE(app->running());
    EXPECT_EQ(shell->sound, std::vector<bool>{false});  // the exit turns the music off
}

TEST_F(LeaveUiTest, OtherKeysTurnTheMusicOffAndShowNothing) {
    // Search leaves the music alone, while space and the letter each record their own false, which
    // gives two entries.
    app->key(engine::Keys::SEARCH);
    EXPECT_TRUE(shell->sound.empty());
    app->key(engine::Keys::SPACE);
    app->key('a');
    EXPECT_EQ(shell->sound, (std::vector<bool>{false, false}));
    EXPECT_FALSE(ui->onScreen());
    EXPECT_TRUE(events.empty());
}

TEST_F(LeaveUiTest, OnA1280By768ScreenThePanelsAndTheBannerAreaFollowThe800By480Reference) {
    app->key(engine::Keys::BACK);
    // The clip is centred with equal margins: 1280 - 2 * 32 = 1216 wide and 768 - 2 * 19.5 = 729
    // high. The panel scales below are these sizes over 800 and 480.
    EXPECT_DOUBLE_EQ(ui->clip()->x, 32);
    EXPECT_DOUBLE_EQ(ui->clip()->y, 19.5);
    EXPECT_DOUBLE_EQ(ui->leavePanel()->scaleX, 1216.0 / 800);
    EXPECT_DOUBLE_EQ(ui->leavePanel()->scaleY, 729.0 / 480);
    // wr and hr take reference units to the screen, 1.52 and 1.51875. k and q first shrink the
    // banner's own 780 x 300 layout to its 386 x 148 place. So x is 206 * 1.52 = 313.12, and
    // cont_x is 20 * 386 / 780 * 1.52, about 15.04.
    const double wr = 1216.0 / 800, hr = 729.0 / 480, k = 386.0 / 780, q = 148.0 / 300;
    const auto& p = VelMora::params.get();
    EXPECT_EQ(p.value("type", ""), "horizontal");
    EXPECT_DOUBLE_EQ(p.value("x", 0.0), 206 * wr);
    EXPECT_DOUBLE_EQ(p.value("y", 0.0), 300 * hr);
    EXPECT_DOUBLE_EQ(p.value("width", 0.0), 386 * wr);
    EXPECT_DOUBLE_EQ(p.value("height", 0.0), 148 * hr);
    EXPECT_DOUBLE_EQ(p.value("cont_x", 0.0), 20 * k * wr);
    EXPECT_DOUBLE_EQ(p.value("cont_y", 0.0), 20 * q * hr);
    EXPECT_DOUBLE_EQ(p.value("cont_width", 0.0), 742 * k * wr);
    EXPECT_DOUBLE_EQ(p.value("cont_height", 0.0), 264 * q * hr);
    // The thumbnail has a single size, and it follows the horizontal factors alone.
    EXPECT_DOUBLE_EQ(p.value("thumb_size", 0.0), 242 * k * wr);
}

TEST_F(LeaveUiTest, TheAdBannerHidesEachTimeTheOverlayIsUpAndShowsWhenItGoes) {
    AdsSdk::install(std::make_shared<SimulatedAdsSdk>());
    // Until this line the shell reports no ad controller; the overlay gets it through shellAdMob.
    shell->ad = std::make_shared<AdMobController>(app->stagePtr(), "", "ca-app-pub-1/2", "", "", 1280, 768, false,
                                                  false);
    ASSERT_TRUE(shell->ad->isSupported());
    // The second round shows that closing the overlay leaves it able to hide the banner again.
    for (int round = 0; round < 2; ++round) {
        app->key(engine::Keys::BACK);
        EXPECT_FALSE(shell->ad->bannerVisible()) << round;
        app->key(engine::Keys::BACK);  // a second back while up keeps it hidden
        EXPECT_FALSE(shell->ad->bannerVisible()) << round;
        ui->closeLeave();
        EXPECT_TRUE(shell->ad->bannerVisible()) << round;
    }
}

TEST_F(LeaveUiTest, ThePromotionClientHearsTheBackKeyFirstAndAnOpenListClosesInstead) {
    VelMora::init("5f1c0a9e3b7d4e21a8c6f0b2d9e4a713");
    VelMora::initWithData("5f1c0a9e3b7d4e21a8c6f0b2d9e4a713");
    // With the list open, the first back key is spent on closing it and the overlay stays down;
    // only the second one asks whether to leave.
    VelMora::moreGamesApp()->show(shell.get());
    ASSERT_TRUE(VelMora::moreGamesApp()->visible());
    app->key(engine::Keys::BACK);
    EXPECT_FALSE(VelMora::moreGamesApp()->visible());
    EXPECT_FALSE(ui->onScreen());
    EXPECT_TRUE(app->running());
    app->key(engine::Keys::BACK);
    EXPECT_TRUE(leaveShown());
}

}  // namespace
}  // namespace nimbleton
