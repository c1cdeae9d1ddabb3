// The privacy text screen against the reference consent server: the page, its clean-up and cache, the
// "Please connect" text with its retries, long texts, dragging and the look of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "engine/text/TextField.h"
#include "game/Bootstrap.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/privacy/PrivacyTextCache.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/code/NextStart.h"
#include "tools/play/Player.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton {
namespace {

using namespace std::chrono_literals;

// A page of the privacy page's form with `paragraphs` paragraphs of about 200 characters, each numbered.
std::string makePage(int paragraphs) {
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        body += "<p>Paragraph " + std::to_string(i) +
                ": we keep only the few notes the game needs to remember your choices on this device, and a "
                "grown-up can change them at any time with the settings button of the game.</p>\n";
    }
    return "<html><head><title>Privacy</title></head>\n<body>\n" + body + "</body>\n</html>\n";
}

// A file of the privacy text cache: the folder "privacyPolicyTarnwick" of the app's storage folder.
std::filesystem::path cacheFile(const char* name) {
    return engine::AppFolders::storage() / "privacyPolicyTarnwick" / name;
}

// The text without the white space at its end (a text read back from its own HTML loses a trailing space).
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

class PrivacyTextScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppFolders::overrideRoot(folders.path());
        newRun();
    }
    void TearDown() override {
        endRun();
        if (server) server->stop();
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }

    // A new start of the app on the same device: a run of its own on the test's folders, with the game's
    // library and a headless app (the controller of the last start is gone with its run). The server to
    // ask is set after it (serve, offline).
    void newRun() {
        endRun();
        start = std::make_unique<nimbleton::testing::NextStart>();
        ASSERT_TRUE(loadGameAssets());
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        app->addFrameHook([] { engine::run().http().poll(); });
    }
    void endRun() {
        if (!start) return;
        engine::run().http().cancelAll();
        app.reset();
        start.reset();
    }

    // The reference server with its own data folder, serving this privacy page.
    void serve(const std::string& page) {
        if (server) server->stop();
        std::ofstream(data / "privacy.mobile.html", std::ios::binary) << page;
        std::filesystem::copy_file(refserver::RefServer::defaultDataDir() / "cookie.privacy.json",
                                   data / "cookie.privacy.json",
                                   std::filesystem::copy_options::overwrite_existing);
        refserver::Options options;
        options.dataDir = data.path();
        server = std::make_unique<refserver::RefServer>(options);
        ASSERT_TRUE(server->start());
        Settings::overrideConsentServer(server->consentUrl());
    }
    void offline() {
        if (server) server->stop();
        Settings::overrideConsentServer("http://127.0.0.1:9/consent/");
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    // Frames until the condition holds; false after `maxFrames` frames or 10 s.
    bool framesUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        auto end = std::chrono::steady_clock::now() + 60s;
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < end; ++i) {
            if (done()) return true;
            app->step();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    // Waits (polling the client) until no request of the screen is under way.
    bool settleNetwork() {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (engine::run().http().pendingCount() > 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::run().http().poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    PrivacyPolicy& screen() { return PrivacyPolicy::INS(); }
    std::size_t pageRequestsAtServer() const { return server->requests("privacy.mobile.html").size(); }

    std::string shotDir() {
        auto dir = std::filesystem::path(NIMBLETON_GEN_DIR) / ".." / "privacy-screens";
        std::filesystem::create_directories(dir);
        return std::filesystem::canonical(dir).string();
    }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    enginetest::TempDir data;
    std::unique_ptr<refserver::RefServer> server;
    std::unique_ptr<nimbleton::testing::NextStart> start;
    std::unique_ptr<engine::App> app;
};

TEST_F(PrivacyTextScreenTest, CleanUpJoinsSpacesDropsBreaksAndCutsTheBody) {
    struct Case {
        std::string page, cleaned;
    } cases[] = {
        {"two  words", "twowords"},          // a pair of spaces goes whole
        {"three   spaces", "three spaces"},  // one pair per pass, the single space stays
        {"a\tb\t\tc", "abc"},
        {"x<br /><br />y<br />z", "xyz"},
        {"<html><head>h</head><body><p>B</p></body><p>after</p></html>", "<body><p>B</p></body>"},
        {"no body at all</body> tail", "no body at all</body>"},
        {"<body>never closed", "<body>never closed"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrivacyTextScreen::cleanPage(c.page), c.cleaned) << c.page;

    // Each pass takes two "<br />" (one of a pair and one more): 500 passes clear a page of fewer than 1000.
    auto breaks = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<br />";
        return s;
    };
    EXPECT_EQ(PrivacyTextScreen::cleanPage(breaks(998)), "");
    EXPECT_EQ(PrivacyTextScreen::cleanPage(breaks(1010)), breaks(10));
}

TEST_F(PrivacyTextScreenTest, OfflineShowsPleaseConnectAndRetriesFiveTimes240FramesApart) {
    offline();
    engine::LogCapture logs;
    auto& s = screen();
    EXPECT_TRUE(s.showsPleaseConnect());
    EXPECT_EQ(s.txt->text(), "Please connect to Internet to read our Privacy Rules");
    EXPECT_DOUBLE_EQ(s.txt->boxHeight(), 100);
    EXPECT_DOUBLE_EQ(s.txt->defaultTextFormat().size.value_or(0), 35);
    EXPECT_DOUBLE_EQ(s.txt->y, 0) << "at the lower limit, 0 before any text was laid out";
    EXPECT_FALSE(s.btnScroll->visible) << "no thumb while there is nothing to scroll";
    EXPECT_EQ(s.pageRequests(), 1);

    for (int retry = 1; retry <= 5; ++retry) {
        frames(240 - 1);
        EXPECT_EQ(s.pageRequests(), retry) << "too early, before retry " << retry;
        frames(1);
        EXPECT_EQ(s.pageRequests(), retry + 1) << "retry " << retry;
        ASSERT_TRUE(settleNetwork());
    }
    frames(3 * 240);
    EXPECT_EQ(s.pageRequests(), 1 + 5);
    EXPECT_FALSE(s.loading());
    EXPECT_TRUE(s.showsPleaseConnect());
    EXPECT_TRUE(logs.contains("[errorPrivacyLoad]:"));
}

TEST_F(PrivacyTextScreenTest, APageThatArrivesOnARetryReplacesTheMessageAndIsCached) {
    serve(makePage(30));
    server->setFault("privacy.mobile.html", refserver::Fault::of(refserver::FaultKind::Fail500));
    auto& s = screen();
    ASSERT_TRUE(settleNetwork());
    frames(240);
    ASSERT_TRUE(settleNetwork());
    EXPECT_EQ(pageRequestsAtServer(), 2u);
    EXPECT_TRUE(s.showsPleaseConnect());

    server->clearFaults();
    frames(240);
    ASSERT_TRUE(framesUntil([&] { return s.showsText(); }));
    EXPECT_EQ(pageRequestsAtServer(), 3u);
    EXPECT_FALSE(s.loading());
    EXPECT_NE(s.txt->text().find("Paragraph 29"), std::string::npos);
    EXPECT_EQ(s.txt->text().find("Privacy</title>"), std::string::npos);  // the head is cut off
    EXPECT_EQ(PrivacyTextCache::readPolicy().value_or(""), s.txt->htmlText());

    frames(2 * 240);
    EXPECT_EQ(pageRequestsAtServer(), 3u);
}

TEST_F(PrivacyTextScreenTest, TheNextStartShowsTheCachedTextAtOnceThenTheFreshPage) {
    serve(makePage(30));
    ASSERT_TRUE(framesUntil([&] { return screen().showsText(); }));
    const std::string firstText = trimmed(screen().txt->text());

    newRun();
    offline();
    auto& s = screen();
    EXPECT_TRUE(s.showsText()) << "shown during the construction, before any frame";
    EXPECT_TRUE(trimmed(s.txt->text()) == firstText);
    frames(2 * 240);
    EXPECT_EQ(s.pageRequests(), 1) << "a cached text is no missing text";

    newRun();
    serve(makePage(40));
    auto& fresh = screen();
    EXPECT_TRUE(trimmed(fresh.txt->text()) == firstText);
    ASSERT_TRUE(framesUntil([&] { return fresh.txt->text().find("Paragraph 39") != std::string::npos; }));
}

TEST_F(PrivacyTextScreenTest, APageOfFewerThan3000CharactersCountsAsMissing) {
    // Characters are counted, not bytes: 1,500 two-byte letters are 3,000 bytes but 1,500 characters.
    const std::string twoByte = "\xC3\xA9";
    std::string wide;
    for (int i = 0; i < 1500; ++i) wide += twoByte;
    struct Case {
        std::string page;
        bool shown;
    } cases[] = {{std::string(2999, 'a'), false}, {std::string(3000, 'a'), true}, {wide, false}};
    for (const auto& c : cases) {
        auto& s = screen();
        s.updText(c.page, true);
        EXPECT_EQ(s.showsText(), c.shown) << c.page.size() << " bytes";
        EXPECT_EQ(s.showsPleaseConnect(), !c.shown);
        newRun();
        std::filesystem::remove_all(PrivacyTextCache::folder());
    }

    // Once a text is on show, a short page does not take its place.
    offline();
    auto& s = screen();
    s.updText(makePage(30), true);
    const std::string shown = s.txt->text();
    s.updText(std::string(100, 'a'), true);
    EXPECT_EQ(s.txt->text(), shown);
}

TEST_F(PrivacyTextScreenTest, ATextLongerThanTheCacheFormIsShownAndCachedWhole) {
    serve(makePage(500));  // about 100 KB of HTML
    auto& s = screen();
    ASSERT_TRUE(framesUntil([&] { return s.showsText(); }));
    EXPECT_NE(s.txt->text().find("Paragraph 499"), std::string::npos);
    const std::string html = s.txt->htmlText();
    ASSERT_GT(html.size(), 65535u);  // more than the cache format holds

    // The main file keeps its exact form (an empty text); the whole text lies beside it.
    EXPECT_EQ(engine::LengthPrefixedFile::read(cacheFile("privacypolicy.ptx")), "");
    EXPECT_EQ(PrivacyTextCache::readPolicy(), html);

    newRun();
    offline();
    auto& again = screen();
    EXPECT_TRUE(again.showsText());
    EXPECT_NE(again.txt->text().find("Paragraph 499"), std::string::npos);

    // A short text later replaces it in the main file, and the long file goes.
    newRun();
    serve(makePage(30));
    ASSERT_TRUE(framesUntil([&] { return screen().txt->text().find("Paragraph 499") == std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(cacheFile("privacypolicy.long.txt")));
    auto main = engine::LengthPrefixedFile::read(cacheFile("privacypolicy.ptx"));
    ASSERT_TRUE(main);
    EXPECT_NE(main->find("Paragraph 29"), std::string::npos);
}

TEST_F(PrivacyTextScreenTest, AnUnreadableCacheShowsPleaseConnect) {
    offline();
    std::filesystem::create_directories(cacheFile("privacypolicy.ptx").parent_path());
    std::ofstream(cacheFile("privacypolicy.ptx"), std::ios::binary) << "\x7F\xFFgarbage";
    engine::LogCapture logs;
    EXPECT_TRUE(screen().showsPleaseConnect());
}

TEST_F(PrivacyTextScreenTest, DraggingStaysBetweenTheLimitsAndTheThumbFollows) {
    offline();
    auto& s = screen();
    s.updText(makePage(60), true);
    EXPECT_DOUBLE_EQ(s.Ys(), -340);
    EXPECT_DOUBLE_EQ(s.txt->y, -340);
    EXPECT_DOUBLE_EQ(s.txt->boxHeight(), s.txt->textHeight() + 100);
    EXPECT_DOUBLE_EQ(s.Ym(), 400 - s.txt->boxHeight());
    EXPECT_TRUE(s.btnScroll->visible);
    ASSERT_LT(s.Ym(), s.Ys());
    s.show(app->stagePtr());
    ASSERT_TRUE(s.shown());
    EXPECT_EQ(s.txt->y, s.Ys());
    EXPECT_DOUBLE_EQ(s.btnScroll->y, -260);

    app->pointerDown(300, 500);
    frames(1);
    ASSERT_TRUE(s.dragging());
    app->pointerMove(300, 300);
    frames(1);
    EXPECT_DOUBLE_EQ(s.txt->y, s.Ys() - 200);
    EXPECT_NEAR(s.btnScroll->y, -260 + 555 * -200 / (s.Ym() - s.Ys()), 1e-9);
    for (int y = 300; y > -20000; y -= 2000) {
        app->pointerMove(300, y);
        frames(1);
    }
    EXPECT_DOUBLE_EQ(s.txt->y, s.Ym());
    EXPECT_DOUBLE_EQ(s.btnScroll->y, 295);
    app->pointerMove(300, 40000);
    frames(1);
    EXPECT_DOUBLE_EQ(s.txt->y, s.Ys());
    EXPECT_DOUBLE_EQ(s.btnScroll->y, -260);
    app->pointerMove(300, 39800);
    frames(1);
    app->pointerUp(300, 39800);
    frames(1);
    EXPECT_FALSE(s.dragging());
    const double kept = s.txt->y;
    app->pointerMove(300, 39000);
    frames(1);
    EXPECT_EQ(s.txt->y, kept) << "no dragging after the release";

    // The close button closes at once; a new show starts where the text was left.
    auto closeAt = s.btnClose->localToGlobal({0, 0});
    app->pointerDown(closeAt.x, closeAt.y);
    EXPECT_FALSE(s.shown());
    EXPECT_EQ(s.parent(), nullptr);
    app->pointerUp(closeAt.x, closeAt.y);
    frames(1);
    s.show(app->stagePtr());
    EXPECT_EQ(s.txt->y, kept);
    EXPECT_EQ(app->stage().getChildAt(app->stage().numChildren() - 1).get(), &s) << "on top of everything";
}

TEST_F(PrivacyTextScreenTest, ALinkOfTheTextCanBePressedAndGoesThroughTheBrowsersCheck) {
    offline();
    auto& s = screen();
    std::vector<std::string> opened;
    engine::TextField::openUrl = [&](const std::string& url, const std::string&) { opened.push_back(url); };
    std::string page = makePage(40);
    page.replace(page.find("<body>\n"), 7,
                 "<body>\n<p><a href=\"https://example.org/rules\">Our rules</a></p>\n");
    s.updText(page, true);
    s.show(app->stagePtr());
    auto box = s.txt->getCharBoundaries(2);
    ASSERT_TRUE(box);
    auto at = s.txt->localToGlobal({box->x + box->width / 2, box->y + box->height / 2});
    app->stage().pointerDown(at.x, at.y);
    app->stage().pointerUp(at.x, at.y);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/rules"});
    engine::TextField::openUrl = nullptr;
    // Without a replacement the run's browser opens it, which refuses any other scheme.
    EXPECT_FALSE(engine::Browser::isAllowed("javascript:alert(1)"));
}

TEST_F(PrivacyTextScreenTest, ScreenshotsOfTheTextAndOfPleaseConnect) {
    offline();
    auto& s = screen();
    auto& backend = static_cast<engine::HeadlessBackend&>(app->backend());
    play::Player player(*app, backend, shotDir());
    s.show(app->stagePtr());
    frames(1);
    EXPECT_FALSE(player.screenshot("privacy_text_please_connect").empty());

    std::ifstream in(refserver::RefServer::defaultDataDir() / "privacy.mobile.html", std::ios::binary);
    s.updText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), true);
    ASSERT_TRUE(s.showsText());
    frames(1);
    EXPECT_FALSE(player.screenshot("privacy_text_top").empty());
    player.drag(300, 600, 300, 200, 8);
    frames(1);
    EXPECT_FALSE(player.screenshot("privacy_text_scrolled").empty());
}

}  // namespace
}  // namespace nimbleton
