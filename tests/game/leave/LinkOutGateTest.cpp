// Links that leave the app through the engine's link-out gate, with the grown-ups' check installed as
// the app installs it: a link in the privacy page, a link of any other text field, the rate dialog's
// store button and the prompt's own way to the store. A pass opens the page (and, for the rate
// button, records and reports the rating first); a close or a wrong answer opens and reports nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/TestBrowser.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextField.h"
#include "game/code/main.h"
#include "game/leave/ParentsGateOut.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/rating/RateBoxExample.h"
#include "game/rating/SimulatedRatingSdk.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/code/NextStart.h"
#include "tests/game/code/ShellTestApp.h"

namespace nimbleton::testing {
namespace {

class LinkOutGateTest : public ShellTestApp {
protected:
    void SetUp() override {
        engine::AppFolders::overrideRoot(folders.path());
        // The start of the app, in a run of its own on the test's folders.
        start = std::make_unique<NextStart>();
        ShellTestApp::SetUp();
        main::seedRandom(11);
        Settings::overrideConsentServer("http://127.0.0.1:9/consent/");
        browser = std::make_shared<engine::TestBrowser>();
        engine::run().installBrowser(browser);
        ParentsGateOut::installLinkOutGate();
    }
    void TearDown() override {
        if (auto* g = ParentsGateOut::current()) g->fail();
        engine::run().installLinkOutGate(nullptr);
        RatingSdk::install(nullptr);
        engine::run().http().cancelAll();
        ShellTestApp::TearDown();
        engine::run().installBrowser(nullptr);
        start.reset();
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }
    void pressAt(engine::Point p) {
        app->pointerDown(p.x, p.y);
        app->pointerUp(p.x, p.y);
    }
    void pressOn(const engine::DisplayObjectPtr& o) {
        ASSERT_TRUE(o);
        auto b = o->getBounds(&app->stage());
        pressAt({b.x + b.width / 2, b.y + b.height / 2});
    }
    // The middle of a character of a text field, on the stage.
    engine::Point charAt(const engine::TextField& tf, int index) {
        auto box = tf.getCharBoundaries(index);
        EXPECT_TRUE(box);
        return box ? tf.localToGlobal({box->x + box->width / 2, box->y + box->height / 2}) : engine::Point{};
    }
    std::vector<std::string> opened() const {
        std::vector<std::string> urls;
        for (const auto& o : browser->opened()) urls.push_back(o.url);
        return urls;
    }

    enginetest::TempDir folders;
    std::unique_ptr<NextStart> start;
    std::shared_ptr<engine::TestBrowser> browser;
};

struct LinkKind {
    const char* name;
    const char* url;
    // Presses the link; returns a check of what else the link does, run after the check ended.
    std::function<std::function<void(bool passed)>()> follow;
};

TEST_F(LinkOutGateTest, EveryKindOfLinkOpensOnlyAfterThePassedCheck) {
    const std::vector<LinkKind> kinds = {
        {"a link of the privacy page", "https://example.org/rules",
         [this]() -> std::function<void(bool)> {
             auto& screen = PrivacyPolicy::INS();
             // A page long enough to count as the privacy page (shorter ones read as missing).
             std::string page = "<html><body><p><a href=\"https://example.org/rules\">Our rules</a></p>\n";
             for (int i = 0; i < 40; ++i)
                 page +=
                     "<p>We keep only the few notes the game needs to remember your choices on this "
                     "device, and a grown-up can change them at any time.</p>\n";
             screen.updText(page + "</body></html>", true);
             screen.show(app->stagePtr());
             pressAt(charAt(*screen.txt, 2));
             return [&screen](bool) { EXPECT_TRUE(screen.shown()) << "the page stays open under the check"; };
         }},
        {"a link of any other text", "https://example.org/help",
         [this]() -> std::function<void(bool)> {
             auto tf = engine::TextField::create();
             tf->setBoxSize(600, 60);
             tf->setHtmlText("<a href=\"https://example.org/help\">Help for grown-ups</a>");
             tf->x = 100;
             tf->y = 100;
             app->stage().addChild(tf);
             pressAt(charAt(*tf, 3));
             return [tf](bool) { tf->removeFromParent(); };
         }},
        {"the rate dialog's store button", "market://details?id=" NIMBLETON_APP_ID,
         []() -> std::function<void(bool)> {
             engine::run().store().remove(SimulatedRatingSdk::RECORD);
             auto sdk = std::make_shared<SimulatedRatingSdk>();
             RatingSdk::install(sdk);
             auto rate =
                 std::make_shared<RateBoxExample>("", "RATE US", "m", "Rate Now", "Not Now", "Never", 1, 0);
             rate->showRatingDialog();
             EXPECT_TRUE(sdk->dialog());
             auto logs = std::make_shared<engine::LogCapture>();
             EXPECT_TRUE(sdk->press("rateBt"));
             EXPECT_FALSE(sdk->dialog());
             EXPECT_EQ(sdk->answer(), "") << "nothing is recorded before the check";
             return [sdk, rate, logs](bool passed) {
                 EXPECT_EQ(sdk->answer(), passed ? "rated" : "");
                 EXPECT_EQ(logs->contains("[RateBox] User did rate!"), passed);
             };
         }},
        {"the prompt's way to the store", "market://details?id=" NIMBLETON_APP_ID,
         []() -> std::function<void(bool)> {
             auto sdk = std::make_shared<SimulatedRatingSdk>();
             RatingSdk::install(sdk);
             auto rate = std::make_shared<RateBoxExample>();
             rate->ratingToStore();
             return [rate](bool) {};
         }},
    };
    for (bool pass : {true, false}) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + (pass ? ", passed" : ", closed"));
            browser->clear();
            auto after = kind.follow();
            auto* gate = ParentsGateOut::current();
            ASSERT_TRUE(gate) << "the check comes first";
            EXPECT_TRUE(gate->clip()->onStage());
            EXPECT_TRUE(browser->opened().empty());
            if (pass)
                pressOn(gate->buttonFor(gate->result()));
            else
                pressOn(gate->closeButton());
            EXPECT_FALSE(ParentsGateOut::current());
            EXPECT_EQ(opened(), pass ? std::vector<std::string>{kind.url} : std::vector<std::string>{});
            after(pass);
            frames(2);
            if (PrivacyPolicy::INS().shown()) PrivacyPolicy::INS().hide();
        }
    }
}

TEST_F(LinkOutGateTest, WithoutTheCheckTheLinkOpensAtOnce) {
    // A host with a check of its own turns the grown-ups' check off; the engine alone has none.
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"the check turned off", [] { ParentsGateOut::setEnabled(false); }},
        {"no gate installed", [] { engine::run().installLinkOutGate(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser->clear();
        c.setUp();
        auto tf = engine::TextField::create();
        tf->setBoxSize(600, 60);
        tf->setHtmlText("<a href=\"https://example.org/help\">Help for grown-ups</a>");
        app->stage().addChild(tf);
        pressAt(charAt(*tf, 3));
        EXPECT_FALSE(ParentsGateOut::current());
        EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/help"});
        tf->removeFromParent();
        ParentsGateOut::setEnabled(true);
        ParentsGateOut::installLinkOutGate();
    }
}

}  // namespace
}  // namespace nimbleton::testing
