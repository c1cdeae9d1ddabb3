// The settings button group: its quarter, its corner, its menu frame, taking over the interpreter's
// two menu buttons, and leaving its host; with a screenshot of the menu in each quarter.
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/privacy/BtnConfig.h"
#include "game/privacy/BtnConfigMc.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

// A host clip of the game with two frames, as a screen that carries the settings button.
engine::MovieClipPtr makeHost(engine::Library& lib) {
    static const char* kHost =
        R"({"symbols": {"SettingsHost": {"frames": 2, "actions": {"1": "stop", "2": "stop"},
        "children": [{"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#7BD389' fill-opacity='0'/></svg>"}]}}})";
    if (!lib.hasSymbol("SettingsHost")) {
        EXPECT_TRUE(lib.loadJson(kHost, "SettingsButtonTest", ".").empty());
    }
    return lib.createAs<engine::MovieClip>("SettingsHost");
}

struct Group {
    engine::MovieClipPtr host;
    std::shared_ptr<BtnConfigMc> mc;
    std::shared_ptr<BtnConfig> cfg;
};

// As the boot gate's addConfigBtn: a new group as a child of a host that stands on the stage.
Group addGroup(PopupTestApp& t, double x, double y) {
    // The host's library lives as long as the clips it makes.
    static engine::Library local;
    Group g;
    g.host = makeHost(local);
    g.host->x = x;
    g.host->y = y;
    t.app->stage().addChild(g.host);
    g.mc = BtnConfigMc::create();
    EXPECT_TRUE(g.mc);
    if (!g.mc) return g;
    g.cfg = g.mc->group();
    g.host->addChild(g.mc);
    return g;
}

void useBootGateSettings() {
    BtnConfig::settingsSource() = [] { return BtnConfigSettings{true, 0.75, -12}; };
}

TEST(SettingsButtonTest, QuarterFromTheScreenPosition) {
    struct Case {
        double x, y;
        bool onScreen;
        int quarter;
    };
    const Case cases[] = {
        {100, 100, true, 1},
        {1000, 100, true, 2},
        {1000, 700, true, 3},
        {100, 700, true, 4},
        // The middle lines count as quarter 1, and so does an object that is not on the screen.
        {640, 700, true, 1},
        {1000, 384, true, 1},
        {640, 384, true, 1},
        {1000, 700, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BtnConfig::quarterOf({c.x, c.y}, c.onScreen), c.quarter) << c.x << "," << c.y;
    }
}

TEST(SettingsButtonTest, EachQuarterSnapsToItsCornerAndShowsItsMenuFrame) {
    PopupTestApp t;
    useBootGateSettings();
    // A game screen behind the menu, for the screenshots.
    if (auto scene = engine::run().library().create("DemoScene")) t.app->stage().addChildAt(scene, 0);
    struct Case {
        double x, y;
        bool consent;
        int frame;
        double gearX, gearY;
        const char* shot;
    };
    // m = -12 - 10 = -22 and half the gear is 60: the gear's centre sits 38 from both edges.
    const Case cases[] = {
        {200, 150, true, 2, 38, 38, "settings_menu_q1_top_left"},
        {1100, 150, true, 4, 1242, 38, "settings_menu_q2_top_right"},
        {1100, 650, true, 6, 1242, 730, "settings_menu_q3_bottom_right"},
        {200, 650, true, 8, 38, 730, "settings_menu_q4_bottom_left"},
        {1100, 650, false, 5, 1242, 730, "settings_menu_q3_consent_off"},
        {200, 150, false, 1, 38, 38, ""},
    };
    for (const auto& c : cases) {
        t.ctrl->btnMainConsent->scaleX = c.consent ? 1 : 0;
        auto g = addGroup(t, c.x, c.y);
        ASSERT_TRUE(g.cfg && g.cfg->menu && g.cfg->btnConfig);
        EXPECT_EQ(g.cfg->menu->currentFrame(), c.frame) << c.shot;
        auto gear = g.cfg->localToGlobal({0, 0});
        EXPECT_NEAR(gear.x, c.gearX, 1e-6) << c.shot;
        EXPECT_NEAR(gear.y, c.gearY, 1e-6) << c.shot;
        EXPECT_DOUBLE_EQ(g.cfg->scaleX, 0.75);
        EXPECT_FALSE(g.cfg->btnConfig->visible);
        // Both buttons stay inside the screen.
        for (auto* b : {t.ctrl->btnMainPrivacy.get(), t.ctrl->btnMainConsent.get()}) {
            if (b->scaleX == 0) continue;
            auto r = b->getBounds(nullptr);
            EXPECT_GE(r.left(), 0) << c.shot;
            EXPECT_GE(r.top(), 0) << c.shot;
            EXPECT_LE(r.right(), 1280) << c.shot;
            EXPECT_LE(r.bottom(), 768) << c.shot;
            EXPECT_GE(r.width, 96) << c.shot;
        }
        t.frames(1);
        if (*c.shot) {
            EXPECT_FALSE(t.screenshot(c.shot).empty());
        }
        g.host->removeFromParent();
        t.frames(1);
    }
}

TEST(SettingsButtonTest, WithoutSnappingTheGroupOnlyKeepsItsMargin) {
    PopupTestApp t;  // the controller's defaults: no snapping, size 1, margin setting 5
    auto g = addGroup(t, 20, 700);
    ASSERT_TRUE(g.cfg);
    auto p = g.cfg->localToGlobal({0, 0});
    EXPECT_DOUBLE_EQ(p.x, 55);  // 60 - 5
    EXPECT_DOUBLE_EQ(p.y, 700);
    EXPECT_EQ(g.cfg->quarter, 4);
    EXPECT_DOUBLE_EQ(g.cfg->scaleX, 1);
}

TEST(SettingsButtonTest, EachNewGroupTakesTheMenuButtonsOver) {
    PopupTestApp t;
    useBootGateSettings();
    auto first = addGroup(t, 100, 100);
    ASSERT_TRUE(first.cfg);
    auto slot = first.cfg->menu->child<engine::DisplayObjectContainer>("btnPrv");
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->numChildren(), 1);  // the placeholder gave way
    EXPECT_EQ(slot->getChildAt(0), t.ctrl->btnMainPrivacy);
    EXPECT_EQ(t.ctrl->btnMainConsent->parent(),
              first.cfg->menu->child<engine::DisplayObjectContainer>("btnCns").get());
    // The group sits on top of its host's children.
    EXPECT_EQ(first.host->getChildAt(first.host->numChildren() - 1), first.mc);

    auto second = addGroup(t, 1200, 700);
    ASSERT_TRUE(second.cfg);
    EXPECT_EQ(slot->numChildren(), 0);
    EXPECT_EQ(t.ctrl->btnMainPrivacy->parent(),
              second.cfg->menu->child<engine::DisplayObjectContainer>("btnPrv").get());

    // A press on the privacy button of the menu shows the privacy text screen.
    int shown = 0;
    t.ctrl->showPrivacyFun = [&] { ++shown; };
    t.app->pointerDown(PopupTestApp::centre(*t.ctrl->btnMainPrivacy).x,
                       PopupTestApp::centre(*t.ctrl->btnMainPrivacy).y);
    EXPECT_EQ(shown, 1);
    t.app->pointerUp(0, 0);
}

TEST(SettingsButtonTest, TheGroupLeavesItsHostWhenTheHostMovesOnOrLeavesTheScreen) {
    PopupTestApp t;
    auto g = addGroup(t, 300, 300);
    ASSERT_TRUE(g.cfg);
    EXPECT_TRUE(g.cfg->watching());
    EXPECT_EQ(g.cfg->hostFrame(), 1);
    t.frames(3);
    EXPECT_EQ(g.mc->parent(), g.host.get());
    g.host->gotoAndStop(2);
    t.frames(1);
    EXPECT_FALSE(g.mc->parent());
    EXPECT_FALSE(g.cfg->watching());

    auto h = addGroup(t, 300, 300);
    ASSERT_TRUE(h.cfg);
    std::weak_ptr<BtnConfigMc> weak = h.mc;
    h.host->removeFromParent();
    h.mc.reset();
    h.cfg.reset();
    t.frames(1);
    EXPECT_FALSE(weak.lock()) << "the group is gone once it left its host";
    EXPECT_EQ(h.host->numChildren(), 1);  // only the host's own art
}

TEST(SettingsButtonTest, TheGearTogglesTheMenu) {
    PopupTestApp t;
    auto g = addGroup(t, 300, 300);
    ASSERT_TRUE(g.cfg);
    EXPECT_TRUE(g.cfg->menu->visible);
    g.cfg->clix();
    EXPECT_FALSE(g.cfg->menu->visible);
    EXPECT_EQ(g.cfg->btnConfig->currentFrame(), 1);
    g.cfg->clix();
    EXPECT_TRUE(g.cfg->menu->visible);
    EXPECT_EQ(g.cfg->btnConfig->currentFrame(), 2);
}

}  // namespace
}  // namespace nimbleton
