// The notice bar: fitting its texts, its layout at the foot of the screen, EUzone's question to the consent
// server, "Learn More" and "Okay".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/Sprite.h"
#include "engine/library/Library.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextEvent.h"
#include "engine/text/Unicode.h"
#include "game/Bootstrap.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/privacy/PrivacyTextCache.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/code/NextStart.h"
#include "tests/game/privacy/OneAnswerServer.h"
#include "tools/play/Player.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton {
namespace {

using namespace std::chrono_literals;

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first: with a shorter s the unsigned subtraction would wrap round and
    // compare() would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the whole app on a headless backend against a reference server in the same process, with a
// temporary folder as its storage. A fresh run and folder for each test keep an agreement stored
// by one test from hiding the bar in the next.
class PrivacyBottomBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are redirected before the new run starts, so that run finds the test's empty
        // storage and not the user's.
        engine::AppFolders::overrideRoot(folders.path());
        // The start of the app, in a run of its own on the test's folders.
        start = std::make_unique<nimbleton::testing::NextStart>();
        ASSERT_TRUE(loadGameAssets());
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        // HTTP is polled once a frame, so a test waits for an answer by stepping frames; blocking
        // without steps would leave the answer unhandled.
        app->addFrameHook([] { engine::run().http().poll(); });
        server = std::make_unique<refserver::RefServer>();
        ASSERT_TRUE(server->start());
        // The URL is asked for only once the server has started, and it replaces the configured
        // one before any test calls EUzone.
        Settings::overrideConsentServer(server->consentUrl());
        root = std::make_shared<engine::Sprite>();
        app->stage().addChild(root);
    }
    void TearDown() override {
        // Requests are cancelled first, so none can complete against sprites or an app that are
        // already gone. The folder override is lifted last, after the store has been closed.
        engine::run().http().cancelAll();
        root.reset();
        app.reset();
        start.reset();
        server->stop();
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }

    // Steps frames until done() holds, bounded both by a frame count and by 30 seconds of real
    // time. The sleep gives the server time to answer between frames. The condition is tried once
    // more at the end, because the last step may have fulfilled it.
    bool framesUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        auto end = std::chrono::steady_clock::now() + 30s;
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < end; ++i) {
            if (done()) return true;
            app->step();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    // EUzone, then frames until its answer has been handled.
    void euZone() {
        auto& pp = PrivacyPolicy::INS();
        // The server remembers earlier requests, so the wait is for one more than before. Waiting
        // for an empty queue alone could succeed before the request was even sent. A failed ASSERT
        // here leaves only this helper; the calling test goes on.
        const auto before = server->requests("cookie.privacy.php").size();
        pp.EUzone(root);
        ASSERT_TRUE(framesUntil([&] {
            return server->requests("cookie.privacy.php").size() > before &&
                   engine::run().http().pendingCount() == 0;
        }));
        app->step();
    }
    // The bar object outlives its hiding, so being on the stage is what tells whether it is shown.
    bool barShown() { return PrivacyPolicy::INS().bottomBar->stage() != nullptr; }

    std::string shotDir() {
        auto dir = std::filesystem::path(NIMBLETON_GEN_DIR) / ".." / "privacy-screens";
        // The directory must exist before canonical() is called, which throws for a missing path.
        std::filesystem::create_directories(dir);
        return std::filesystem::canonical(dir).string();
    }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    std::unique_ptr<refserver::RefServer> server;
    std::unique_ptr<nimbleton::testing::NextStart> start;
    std::unique_ptr<engine::App> app;
    std::shared_ptr<engine::Sprite> root;
};

// Checks limits and not exact sizes, since those depend on the font. The cases cover a short
// label, a label that has one line only, a sentence that may use three lines, and a single word
// with no space to break at, which can fit only by shrinking.
TEST_F(PrivacyBottomBarTest, FittingBreaksLinesAndShrinksUntilTheTextFits) {
    struct Case {
        std::string text;
        double w, h;
        int maxLines;
        double start;
    } cases[] = {
        {"Okay", 172, 64, 1, 28},
        {"Einverstanden, weiter zum Spiel", 172, 64, 1, 28},
        {"We keep a few small notes on this device so the game remembers your choices. Learn More", 860, 150,
         3, 48},
        {"Averyveryverylongwordwithoutanyspaceinit", 300, 80, 3, 48},
    };
    for (const auto& c : cases) {
        auto tf = engine::TextField::create();
        tf->setMultiline(true);
        tf->setBoxSize(c.w, c.h);
        tf->setDefaultTextFormat(engine::TextFormat("NotoSans", 20, 0xFFFFFF));
        app->stage().addChild(tf);
        // fitText returns the size it settled on and leaves the text, its format and its y
        // position set on the field, which the checks below read back.
        const double size = PrivacyBottomBar::fitText(*tf, c.text, c.maxLines, c.start);
        EXPECT_LE(size, c.start) << c.text;
        EXPECT_LE(tf->numLines(), c.maxLines) << c.text;
        // Five pixels are kept free in each direction: in the 172 x 64 box the text may measure at
        // most 167 x 59.
        EXPECT_LE(tf->textWidth() + 5, c.w) << c.text;
        EXPECT_LE(tf->textHeight() + 5, c.h) << c.text;
        EXPECT_TRUE(tf->getTextFormat().bold.value_or(false)) << c.text;
        // The text is centred on half the field's height.
        EXPECT_NEAR(tf->y, -2 + c.h / 2 - tf->textHeight() / 2, 1e-9) << c.text;
        tf->removeFromParent();
    }

    // A text that fits at the first size keeps it; breaks go where the last space was.
    auto tf = engine::TextField::create();
    tf->setMultiline(true);
    tf->setBoxSize(172, 64);
    EXPECT_EQ(PrivacyBottomBar::fitText(*tf, "Okay", 1, 28), 28);
    tf->setBoxSize(400, 400);
    PrivacyBottomBar::fitText(*tf, "first second third fourth fifth", 3, 60);
    std::string joined = tf->text();
    EXPECT_NE(joined.find('\n'), std::string::npos);
    // Turning the breaks back into spaces must give the original sentence, which shows that a
    // break replaces a space and that no character is added or lost.
    for (auto& ch : joined) {
        if (ch == '\n') ch = ' ';
    }
    EXPECT_EQ(joined, "first second third fourth fifth") << "breaks stand where spaces were";
}

TEST_F(PrivacyBottomBarTest, TheBarSitsAtTheFootWithItsLinkOnTheLearnMoreWord) {
    auto& pp = PrivacyPolicy::INS();
    const std::string messages[] = {
        "",  // the bar's own message
        "We keep a few small notes on this device so the game remembers your choices.",
        "Short note.",
        "A rather long notice about privacy that goes on and on so that the fitting has to break it over "
        "three lines and shrink it quite a bit as well.",
    };
    // The same bar is shown four times without being hidden in between, so each show() must
    // replace the text, link and layout of the one before.
    for (const auto& message : messages) {
        auto& bar = *pp.bottomBar;
        bar.show(root, 150, message, "Learn More", "http://127.0.0.1:9/learn", "Okay");
        ASSERT_EQ(bar.parent(), &app->stage());
        // The bar is the last child of the stage, which draws it over everything else.
        EXPECT_EQ(app->stage().getChildAt(app->stage().numChildren() - 1).get(), &bar);
        EXPECT_DOUBLE_EQ(bar.x, 640);
        EXPECT_DOUBLE_EQ(bar.y, 768 - 150);
        EXPECT_NEAR(bar.bg->height(), 150, 1e-6);
        // The button sits at half the bar's height: 150 / 2 = 75.
        EXPECT_DOUBLE_EQ(bar.btnOk->y, 75);
        EXPECT_DOUBLE_EQ(bar.btnOk->scaleX, 1.5);
        EXPECT_EQ(bar.btnOkLabel->text(), "Okay");

        const std::string shown = bar.txt->text();
        EXPECT_TRUE(endsWith(shown, "Learn More")) << shown;
        // Only the first five characters are compared, because the fitting may turn later spaces
        // into line breaks. The empty message is left out, as the bar then puts its own text
        // there.
        if (!message.empty()) {
            EXPECT_EQ(shown.substr(0, 5), message.substr(0, 5));
        }
        EXPECT_LE(bar.txt->numLines(), 3) << shown;
        EXPECT_LE(bar.txt->textWidth(), bar.txt->boxWidth())
            << "every line, the link word's too, fits: " << shown;

        // "Learn More" has ten characters and ends the text, so its range is the last ten: in a
        // text of 80 characters, 70 up to 80.
        const int first = bar.txt->length() - 10;
        EXPECT_EQ(bar.txt->getTextFormat(first, first + 10).color, 0xFF9715u);
        EXPECT_EQ(bar.txt->getTextFormat(first, first + 10).url, "event:hndShowPrivacy");
        auto box = bar.txt->getCharBoundaries(first);
        ASSERT_TRUE(box);
        // The character box is in the field's own coordinates, so the field's position is added to
        // get the link's place in the bar.
        EXPECT_DOUBLE_EQ(bar.link->x, box->left() + bar.txt->x);
        EXPECT_DOUBLE_EQ(bar.link->y, box->top() + bar.txt->y + 5);
        // The link area is invisible but still takes presses; the Learn More test below clicks it.
        EXPECT_EQ(bar.link->alpha, 0);
    }
}

// One long sequence in which each step builds on the state left by the last: the stored agreement,
// the DEBUG flag and the server's setting are changed one after another.
TEST_F(PrivacyBottomBarTest, EUzoneShowsTheServersBarUnlessAgreedOrTurnedOff) {
    auto& pp = PrivacyPolicy::INS();
    euZone();
    ASSERT_TRUE(barShown());
    EXPECT_TRUE(pp.show_EUbar);
    EXPECT_EQ(pp.bottomBar->y, 768 - 150);
    EXPECT_EQ(pp.bottomBar->txt->text().substr(0, 12), "We keep a fe");
    EXPECT_EQ(pp.bottomBar->learnMoreLink, server->consentUrl() + "privacy.mobile.html");

    // "Okay": stored, hidden, and no bar at the next EUzone.
    auto okAt = pp.bottomBar->btnOk->localToGlobal({0, 0});
    // No frame is stepped between the press and the checks, so hiding the bar must happen within
    // the press itself.
    app->pointerDown(okAt.x, okAt.y);
    app->pointerUp(okAt.x, okAt.y);
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(pp.show_EUbar);
    // "agree.ptx" in "privacyPolicyTarnwick": a 16-bit big-endian byte count, then the text.
    {
        std::ifstream in(engine::AppFolders::storage() / "privacyPolicyTarnwick" / "agree.ptx",
                         std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The expected bytes are listed one by one because a plain literal starting with a zero
        // byte would give an empty string.
        EXPECT_EQ(bytes, (std::string{'\x00', '\x01', '1'}));
    }
    // The helper insists on a new request, so this also shows that the server is asked even when
    // the agreement is stored; only the bar stays away.
    euZone();
    EXPECT_FALSE(barShown());

    // DEBUG shows it all the same.
    pp.DEBUG = 1;
    euZone();
    EXPECT_TRUE(barShown());
    pp.hideBar();
    EXPECT_FALSE(barShown());

    // The server says no.
    pp.DEBUG = 0;
    // Overwriting the stored agreement leaves the server's setting as the only thing that can keep
    // the bar hidden. Switching that setting back on then shows the bar again, which proves the
    // point.
    PrivacyTextCache::writeAgree("0");
    server->setNoticeBarShown(false);
    euZone();
    EXPECT_FALSE(barShown());
    server->setNoticeBarShown(true);
    euZone();
    EXPECT_TRUE(barShown());
    pp.hideBar();

    // A failed query leaves a log line and no bar.
    engine::LogCapture logs;
    server->setFault("cookie.privacy.php", refserver::Fault::of(refserver::FaultKind::Garbage));
    euZone();
    EXPECT_FALSE(barShown());
    server->setFault("cookie.privacy.php", refserver::Fault::of(refserver::FaultKind::Fail500));
    euZone();
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(logs.contains("[errorPrivacyEUzone]:"));
}

TEST_F(PrivacyBottomBarTest, TheBarShowsUnlessTheAnswerSaysFalse) {
    auto& pp = PrivacyPolicy::INS();
    struct Case {
        const char* answer;
        bool shown;
    };
    // Only a literal false hides the bar; a missing "ans" or a number counts as yes.
    const Case cases[] = {
        {R"({"ans": true, "text_msg": "A note."})", true},
        {R"({"text_msg": "A note."})", true},
        {R"({"ans": 1, "text_msg": "A note."})", true},
        {R"({"ans": false, "text_msg": "A note."})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case has its own server on its own port, stopped and joined at the end of the loop
        // body.
        test::OneAnswerServer one(c.answer);
        Settings::overrideConsentServer(one.url());
        pp.EUzone(root);
        if (c.shown) {
            EXPECT_TRUE(framesUntil([&] { return barShown(); }, 600));
        } else {
            // Absence cannot be waited for, so the test waits until no request is pending and then
            // steps three more frames, in which a late bar would appear.
            ASSERT_TRUE(framesUntil([&] { return engine::run().http().pendingCount() == 0; }, 600));
            for (int i = 0; i < 3; ++i) app->step();
            EXPECT_FALSE(barShown());
        }
        // Hidden again, so that a bar left from this case cannot pass for the next one's.
        pp.hideBar();
    }
}

TEST_F(PrivacyBottomBarTest, LearnMoreOpensThePrivacyScreenAndCallsTheLink) {
    auto& pp = PrivacyPolicy::INS();
    euZone();
    ASSERT_TRUE(barShown());
    engine::LogCapture logs;
    // A point slightly inside the link's corner, turned into stage coordinates for the pointer.
    auto at = pp.bottomBar->link->localToGlobal({2, 2});
    app->pointerDown(at.x, at.y);
    app->pointerUp(at.x, at.y);
    EXPECT_TRUE(pp.shown());
    EXPECT_EQ(pp.stage(), &app->stage());
    // The screen opens within the press, but the log line comes only after some frames, so it is
    // waited for.
    ASSERT_TRUE(framesUntil([&] { return logs.contains("[LEAR_MORE_CLICK]:"); }));
    EXPECT_TRUE(logs.contains("[LEAR_MORE_CLICK]:" + server->consentUrl() + "privacy.mobile.html"));
    EXPECT_TRUE(barShown()) << "the bar stays until Okay";

    // The link inside the message does the same.
    pp.hide();
    // The text of a link event is its target after "event:".
    engine::TextEvent link(engine::TextEvent::LINK, "hndShowPrivacy");
    pp.bottomBar->txt->dispatchEvent(link);
    EXPECT_TRUE(pp.shown());
}

TEST_F(PrivacyBottomBarTest, TheRetriesEndWhenEUzonesHostMovesToAnotherFrame) {
    // Nothing is expected to answer at this address, so the page keeps being retried and loading()
    // stays true.
    Settings::overrideConsentServer("http://127.0.0.1:9/consent/");
    auto& lib = engine::run().library();
    ASSERT_TRUE(
        lib.loadJson(R"({"symbols": {"TestTwoFrameHost": {"frames": 2, "actions": {"1": ["stop"]}}}})",
                     "PrivacyBottomBarTest", "")
            .empty());
    auto host = lib.createAs<engine::MovieClip>("TestTwoFrameHost");
    ASSERT_TRUE(host);
    app->stage().addChild(host);
    auto& pp = PrivacyPolicy::INS();
    ASSERT_TRUE(pp.showsPleaseConnect());
    pp.EUzone(host);
    for (int i = 0; i < 10; ++i) app->step();
    // Still loading after ten frames, so the end of loading seen below comes from the host's
    // change of frame.
    EXPECT_TRUE(pp.loading());
    host->gotoAndStop(2);
    app->step();
    EXPECT_FALSE(pp.loading());
    // Counted once loading has ended; the 250 frames that follow must not add a single page
    // request.
    const int requests = pp.pageRequests();
    for (int i = 0; i < 240 + 10; ++i) app->step();
    EXPECT_EQ(pp.pageRequests(), requests);
}

TEST_F(PrivacyBottomBarTest, Screenshot) {
    auto& backend = static_cast<engine::HeadlessBackend&>(app->backend());
    play::Player player(*app, backend, shotDir());
    // A plain colour fills the 1280 x 768 stage behind the bar, so the bar's edges show in the
    // picture.
    root->graphics.beginFill(0x8FD3F4);
    root->graphics.drawRect(0, 0, 1280, 768);
    root->graphics.endFill();
    euZone();
    ASSERT_TRUE(barShown());
    // Only the writing of the picture is checked; it is not compared with a stored one.
    EXPECT_FALSE(player.screenshot("privacy_bottom_bar").empty());
}

}  // namespace
}  // namespace nimbleton
