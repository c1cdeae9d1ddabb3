// The privacy controller against the reference consent server: the script request, the 150-frame wait and
// its tick rules, the fallback, the stored script of an agreed start, the report after a failure, and the
// values and buttons it hands out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "game/Bootstrap.h"
#include "game/privacy/PlatformPrivacy.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/privacy/ValueTable.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/code/NextStart.h"
#include "tests/game/privacy/ConsentRuleNames.h"
#include "tests/game/privacy/OneAnswerServer.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton {
namespace {

using namespace std::chrono_literals;
using V = ScriptValue;

// A script with one popup whose element sets a mark when it is built, and a head that counts its runs.
const char* const kPolicyScript =
    " btnMainConsent.scaleX:'0', onStart:' int_heads=int_heads_next; int_heads_next=2;'\n"
    " popup_group:{\n"
    "  popup_first:{ ctrl_mark:{ onStart:' int_first_shown=1;' }, ctrl_privacy:{ onPress:' goto=privacy;' } "
    "},\n"
    "  popup_parents_flag:{ ctrl_menu:{ onStart:' int_menu_shown=1;' } }\n"
    " }";

// Gives a test control over time: frames() moves ticks, deliver() moves answers, and with
// `polling` off the two are independent. The controller's two callbacks are replaced by counters,
// so a test can tell a script that arrived from popups that ended.
class PrivacyPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppFolders::overrideRoot(folders.path());
        // There is no server yet, so this start gets its address from serveScript() on the next
        // line. Starts made later in a test take it from the existing server.
        beginStart();
        serveScript(kPolicyScript);
    }
    void TearDown() override {
        endStart();
        if (server) server->stop();
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }

    // A start of the app on this device: a run of its own on the test's folders, with the game's library,
    // a headless app and the root the controller places its popups on, asking the test's server.
    void beginStart() {
        start_ = std::make_unique<nimbleton::testing::NextStart>();
        ASSERT_TRUE(loadGameAssets());
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        // The test decides when answers are delivered: with polling off they wait in the client.
        app->addFrameHook([this] {
            // With polling off, an answer stays in the client however many frames pass, which lets
            // a test place it between two exact ticks.
            if (polling) engine::run().http().poll();
        });
        root = std::make_shared<engine::MovieClip>();
        root->name = "root";
        app->stage().addChild(root);
        if (server) Settings::overrideConsentServer(server->consentUrl());
    }
    void endStart() {
        if (!start_) return;
        // Open requests are dropped while the app and the run still exist, so no answer reaches a
        // start that is being taken apart.
        engine::run().http().cancelAll();
        root.reset();
        app.reset();
        start_.reset();
    }

    void serveScript(const std::string& script) {
        // Replaces a server that is already running. The new one begins without records and may
        // have another address, which is why the address is set again at the end.
        if (server) server->stop();
        std::filesystem::create_directories(data / "scripts");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the server starts reading the folder.
        std::ofstream(data / "scripts" / "default.txt", std::ios::binary) << script;
        // Overwriting is needed because a test may call this a second time on the same folder,
        // where the copy would otherwise fail on the existing file.
        std::filesystem::copy_file(refserver::RefServer::defaultDataDir() / "privacy.mobile.html",
                                   data / "privacy.mobile.html",
                                   std::filesystem::copy_options::overwrite_existing);
        refserver::Options options;
        options.dataDir = data.path();
        server = std::make_unique<refserver::RefServer>(options);
        ASSERT_TRUE(server->start());
        Settings::overrideConsentServer(server->consentUrl());
    }

    PrivacyPolicy& start() {
        auto& pp = PrivacyPolicy::INS();
        // Both callbacks are set before init(), which can already bring the script or the fallback
        // into play.
        pp.severStringLoaded = [this] {
            ++serverScripts;
            scriptParsedAtCallback = PrivacyPolicy::INS().interpreter()->parsed();
        };
        pp.allFormsClosedFun = [this] { ++formsClosed; };
        pp.init(root, 1280, 768);
        return pp;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    // Polls the client (no frame passes) until the script request has ended.
    bool deliver() {
        // The wait counter stands still here, because no tick passes. An answer delivered after
        // frames(150) thus falls exactly between ticks 150 and 151.
        auto& pp = PrivacyPolicy::INS();
        auto end = std::chrono::steady_clock::now() + 10s;
        while (pp.scriptRequestPending()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::run().http().poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Polls the client until every request has ended.
    bool drain() {
        auto end = std::chrono::steady_clock::now() + 10s;
        // Unlike deliver(), this also waits for reports and the privacy page, so it comes before a
        // count of what reached the server.
        while (engine::run().http().pendingCount() > 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::run().http().poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    V val(const std::string& name) { return PrivacyPolicy::INS().getGlobalValue(name); }
    bool popupShown() {
        auto& ctrl = *PrivacyPolicy::INS().interpreter();
        // Both parts are needed: contents without the shadow on the display, or a shadow without
        // contents, count as no popup.
        return ctrl.curPopUp->numChildren() > 0 && ctrl.shadow->parent() != nullptr;
    }
    std::size_t scriptRequests() { return server->requests("consent.php:script").size(); }
    std::size_t reports() { return server->requests("consent.php:report").size(); }

    // Stores what an earlier run left: the table (int values) and the stored script.
    void storeEarlierRun(std::initializer_list<std::pair<const char*, V>> values, const std::string& script) {
        // Writes the record in the form init() reads, the table under "level" and the script under
        // "defaultSettingsData". It has to run before start(), or the controller has already made
        // its decision.
        ValueTable t;
        for (const auto& [n, v] : values) t.setVal(n, v);
        engine::SharedRecord record(test::kConsentRecord);
        record.data["level"] = t.toJson();
        record.data["defaultSettingsData"] = script;
        ASSERT_TRUE(record.flush());
    }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    enginetest::TempDir data;
    std::unique_ptr<refserver::RefServer> server;
    std::unique_ptr<nimbleton::testing::NextStart> start_;
    std::unique_ptr<engine::App> app;
    std::shared_ptr<engine::MovieClip> root;
    bool polling = true;
    int serverScripts = 0;
    // Starts as true, so the false a test expects proves that the callback ran and found the
    // script unparsed.
    bool scriptParsedAtCallback = true;
    // The counters belong to the test and not to a start, so a test that starts several times sets
    // them back itself.
    int formsClosed = 0;
};

TEST_F(PrivacyPolicyTest, BeforeInitThereAreNoValuesButtonsOrReport) {
    auto& pp = PrivacyPolicy::INS();
    EXPECT_TRUE(pp.getGlobalValue("int_agree").isNull());
    // A value set before init() is dropped without an error: the next read still gives null.
    pp.setGlobalValue("int_agree", V::ofInt(1));
    EXPECT_TRUE(pp.getGlobalValue("int_agree").isNull());
    EXPECT_EQ(pp.btnMainPrivacy(), nullptr);
    EXPECT_EQ(pp.btnMainConsent(), nullptr);
    // Would add a second open request if a report went out; the count of one shows that it did
    // not.
    pp.makeCallbackToServer(false);
    EXPECT_EQ(engine::run().http().pendingCount(), 1u) << "only the privacy page is asked for";
}

TEST_F(PrivacyPolicyTest, AFirstStartAsksForTheScriptAndShowsItsFirstPopup) {
    auto& pp = start();
    EXPECT_EQ(pp.interpreter()->parent(), root.get());
    // The last child is drawn on top, so the popups lie above everything else in the root.
    EXPECT_EQ(root->getChildAt(root->numChildren() - 1), pp.interpreter());
    // The interpreter sits in the middle of the 1280 by 768 area given to init(): 1280 / 2 is 640
    // and 768 / 2 is 384.
    EXPECT_DOUBLE_EQ(pp.interpreter()->x, 640);
    EXPECT_DOUBLE_EQ(pp.interpreter()->y, 384);
    EXPECT_DOUBLE_EQ(pp.interpreter()->aspectStageWH, 1280.0 / 768.0);
    ASSERT_TRUE(deliver());

    ASSERT_EQ(scriptRequests(), 1u);
    const auto request = server->requests("consent.php:script").front();
    EXPECT_EQ(request.query,
              "&application_id=air.com.orbello.nimbleton&os=" + PlatformPrivacy().platformOS());
    EXPECT_EQ(serverScripts, 1);
    EXPECT_FALSE(scriptParsedAtCallback) << "severStringLoaded runs before the script is parsed";
    EXPECT_EQ(pp.receivedScript(), kPolicyScript);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(val("int_first_shown"), V::ofInt(1));
    EXPECT_EQ(engine::SharedRecord(test::kConsentRecord).data["defaultSettingsData"], kPolicyScript);

    // An answer alone does not end the wait. The tick that follows it does, so one frame has to
    // pass.
    EXPECT_TRUE(pp.waiting());
    frames(1);
    EXPECT_FALSE(pp.waiting()) << "the wait ends at the tick after the answer";
    // Goes well past the 150-frame limit, to show that an answered wait does not run the fallback
    // later.
    frames(200);
    EXPECT_EQ(pp.fallbackRuns(), 0);
    EXPECT_EQ(formsClosed, 0);
}

TEST_F(PrivacyPolicyTest, AFailedRequestRunsTheFallbackTwiceAndReportsOnceWithoutItsTest) {
    for (auto kind : {refserver::FaultKind::Fail500, refserver::FaultKind::Drop}) {
        SCOPED_TRACE(static_cast<int>(kind));
        server->setFault("consent.php:script", refserver::Fault::of(kind));
        engine::LogCapture logs;
        auto& pp = start();
        ASSERT_TRUE(deliver());
        // The first fallback runs while the failure is delivered, before a single frame has
        // passed.
        EXPECT_EQ(pp.fallbackRuns(), 1);
        EXPECT_EQ(formsClosed, 1);
        // The failure sets the counter to the limit. The next tick makes it 151, which counts as a
        // timeout and runs the fallback a second time; that one also ends the wait.
        EXPECT_EQ(pp.waitCounter(), 150);
        EXPECT_TRUE(logs.contains("\t!!!!\tERROR [PrivacyPolice] loadPopupData: " + pp.scriptRequestUrl()));
        EXPECT_TRUE(logs.contains("[PrivacyPolicy] loadDefaultGlobVar()"));
        frames(1);
        EXPECT_EQ(pp.fallbackRuns(), 2);
        EXPECT_EQ(formsClosed, 2);
        EXPECT_FALSE(pp.waiting());
        frames(10);
        EXPECT_EQ(pp.fallbackRuns(), 2);
        ASSERT_TRUE(drain());
        // Two fallbacks, but one report: the second run must not send another.
        EXPECT_EQ(reports(), 1u);
        EXPECT_EQ(serverScripts, 0);
        EXPECT_EQ(pp.btnMainConsent()->scaleX, 0);
        EXPECT_EQ(pp.receivedScript(), test::kFallbackScript);
        EXPECT_EQ(val("int_iba"), V::ofInt(1));
        EXPECT_FALSE(popupShown());

        // Prepares the next kind of fault: the run ends first, then its stored record and the
        // server's records go, and a new start follows. Otherwise the next pass would begin with
        // the fallback script already stored.
        endStart();
        engine::run().store().remove(test::kConsentRecord);
        server->clearRecords();
        formsClosed = 0;
        beginStart();
    }
}

TEST_F(PrivacyPolicyTest, WithoutAnAnswerTheFallbackRunsOnThe151stTick) {
    // The server answers quickly, so its answer is held back in the client to make the wait run
    // out.
    polling = false;
    auto& pp = start();
    // The limit itself is still within the wait; the tick after it is the first to count as too
    // late. No failure is involved, so the fallback runs once and not twice.
    frames(150);
    EXPECT_EQ(pp.fallbackRuns(), 0);
    EXPECT_TRUE(pp.waiting());
    EXPECT_TRUE(pp.scriptRequestPending());
    frames(1);
    EXPECT_EQ(pp.fallbackRuns(), 1);
    EXPECT_EQ(formsClosed, 1);
    EXPECT_FALSE(pp.waiting());
    EXPECT_FALSE(pp.scriptRequestPending()) << "the request is closed";

    // Nothing of the closed request comes later.
    polling = true;
    ASSERT_TRUE(drain());
    frames(5);
    EXPECT_EQ(serverScripts, 0);
    EXPECT_EQ(pp.receivedScript(), test::kFallbackScript);
    EXPECT_FALSE(popupShown());
}

TEST_F(PrivacyPolicyTest, AnAnswerBetweenTheTicks150And151IsShownThenOverrun) {
    polling = false;
    auto& pp = start();
    frames(150);
    // The answer is taken and its popup comes up, yet the counter already stands at 150. The next
    // tick passes the limit and runs the fallback although a script is there.
    ASSERT_TRUE(deliver());
    EXPECT_EQ(serverScripts, 1);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(formsClosed, 0);
    frames(1);
    EXPECT_EQ(pp.fallbackRuns(), 1);
    EXPECT_EQ(formsClosed, 1);
    EXPECT_FALSE(popupShown()) << "the fallback ends the popups";
    EXPECT_FALSE(pp.waiting());
}

TEST_F(PrivacyPolicyTest, AnAnswerWithinTheWaitEndsItAtTheNextTick) {
    polling = false;
    auto& pp = start();
    frames(100);
    ASSERT_TRUE(deliver());
    EXPECT_TRUE(pp.waiting());
    frames(1);
    EXPECT_FALSE(pp.waiting());
    // The counter has taken in the tick that ended the wait: 100 frames before the answer and one
    // after it.
    EXPECT_EQ(pp.waitCounter(), 101);
    frames(100);
    EXPECT_EQ(pp.fallbackRuns(), 0);
    EXPECT_TRUE(popupShown());
}

TEST_F(PrivacyPolicyTest, AnEmptyAnswerCountsAsAFailedRequestAndTheFallbackBecomesTheStoredScript) {
    // The script is asked for in start(), so a server replaced before it is the one that gets the
    // request.
    serveScript("");
    polling = false;
    auto& pp = start();
    // Ten frames pass without the answer being known; the failure begins with deliver() and not
    // with the sending.
    frames(10);
    ASSERT_TRUE(deliver());
    EXPECT_EQ(serverScripts, 0) << "no script arrived";
    EXPECT_FALSE(popupShown());
    // As for a failure: the fallback at once and once more at the next frame, then the wait is over.
    EXPECT_EQ(pp.fallbackRuns(), 1);
    frames(1);
    EXPECT_EQ(pp.fallbackRuns(), 2);
    EXPECT_FALSE(pp.waiting());
    // The fallback takes the place of a stored script here, since no earlier decision is stored.
    EXPECT_EQ(engine::SharedRecord(test::kConsentRecord).data["defaultSettingsData"], test::kFallbackScript);
}

TEST_F(PrivacyPolicyTest, AnAnswerThatIsNoPopupScriptCountsAsAFailedRequestAndIsNeverStored) {
    struct Case {
        const char* what;
        std::string body;
    };
    const std::string script = kPolicyScript;
    // The second body ends with the opening of a popup group, so finding those words is not enough
    // to accept an answer. Its first part contains zero bytes and needs its length of 16 given.
    // The third is the first half of a good script, so a good beginning is not enough either.
    const Case cases[] = {
        {"a Wi-Fi login page",
         "<!DOCTYPE html><html><head><title>Sign in</title></head><body><form action='/login'>"
         "<input name='user'></form></body></html>"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "popup_group:{"},
        {"a body cut short without a length", script.substr(0, script.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass also replaces the start made by SetUp, so the cases begin alike, with a
        // new controller and an empty record.
        endStart();
        beginStart();
        engine::SharedRecord(test::kConsentRecord).clear();
        formsClosed = 0;
        serverScripts = 0;
        test::OneAnswerServer hostile(c.body);
        // Has to follow beginStart(), which points the settings back at the reference server.
        Settings::overrideConsentServer(hostile.url());
        auto& pp = start();
        ASSERT_TRUE(deliver());
        // As for a failure: the fallback settles the gate at once, and the wait ends at the next frame.
        EXPECT_EQ(serverScripts, 0);
        EXPECT_EQ(pp.fallbackRuns(), 1);
        EXPECT_GE(formsClosed, 1);
        EXPECT_FALSE(popupShown());
        // The first of these frames brings the tick that ends the wait; the second shows that it
        // stays ended.
        frames(2);
        EXPECT_FALSE(pp.waiting());
        EXPECT_EQ(engine::SharedRecord(test::kConsentRecord).data["defaultSettingsData"],
                  test::kFallbackScript)
            << "the answer is never stored";
    }
    // The counterpart to the refusals above: a check that turned everything down would pass the
    // loop but fail here.
    EXPECT_TRUE(ConsentScriptSource::isPopupScript(kPolicyScript));
    EXPECT_TRUE(ConsentScriptSource::isPopupScript(test::kFallbackScript));
}

TEST_F(PrivacyPolicyTest, AStoredAgreementRunsTheStoredScriptsHeadWithoutAskingTheServer) {
    storeEarlierRun({{"int_agree", V::ofInt(1)}, {"int_heads_next", V::ofInt(5)}}, kPolicyScript);
    {
        ValueTable t;
        engine::SharedRecord record(test::kConsentRecord);
        // The table just stored is read back and extended, so int_agree and int_heads_next stay in
        // it next to the new value.
        t.loadJson(record.data["level"]);
        t.setRaw("int_btn_consent", V::ofNumber(1));
        record.data["level"] = t.toJson();
        ASSERT_TRUE(record.flush());
    }
    engine::LogCapture logs;
    auto& pp = start();
    EXPECT_TRUE(logs.contains("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:"));
    // The head copies int_heads_next into int_heads and then sets int_heads_next to 2. The stored
    // 5 therefore shows one run of the head; after a second run int_heads would be 2.
    EXPECT_EQ(val("int_heads"), V::ofInt(5)) << "the head's onStart ran";
    EXPECT_FALSE(popupShown());
    EXPECT_FALSE(pp.waiting());
    // The head of the stored script sets scaleX to 0, so a 1 shows that the stored value is
    // applied over it.
    EXPECT_EQ(pp.btnMainConsent()->scaleX, 1) << "restored from int_btn_consent";
    EXPECT_EQ(pp.receivedScript(), kPolicyScript);
    // Leaves time for a request that came late, so the counts of zero below mean something.
    frames(30);
    ASSERT_TRUE(drain());
    EXPECT_EQ(scriptRequests(), 0u);
    EXPECT_EQ(serverScripts, 0);

    // The consent button opens "popup_parents_flag" from the menu.
    engine::MouseEvent press(engine::MouseEvent::MOUSE_DOWN, 0, 0);
    pp.btnMainConsent()->dispatchEvent(press);
    EXPECT_EQ(val("int_from_menu"), V::ofInt(1));
    // This mark is set by the element in popup_parents_flag, so it tells that popup apart from the
    // first one in the script.
    EXPECT_EQ(val("int_menu_shown"), V::ofInt(1));
    EXPECT_TRUE(popupShown());
}

TEST_F(PrivacyPolicyTest, AnotherStoredDecisionStillAsksButShowsAndStoresNothing) {
    // Differs from the script the server sends, so an overwritten record would be noticed.
    const std::string earlier = "btnMainConsent.scaleX:'0', onStart:' int_old=1;'";
    storeEarlierRun({{"int_agree", V::ofInt(0)}}, earlier);
    auto& pp = start();
    ASSERT_TRUE(deliver());
    EXPECT_EQ(scriptRequests(), 1u);
    // The answer is received in the usual way and the callback runs; the stored 0 holds back the
    // popup and the storing, not the request.
    EXPECT_EQ(serverScripts, 1);
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(engine::SharedRecord(test::kConsentRecord).data["defaultSettingsData"], earlier);
    // The two are popup_first and popup_parents_flag from the server's script, so it was parsed
    // although nothing was shown.
    EXPECT_EQ(pp.interpreter()->popupList().size(), 2u) << "kept for the consent button";
}

TEST_F(PrivacyPolicyTest, AlwaysAskAgeStartsWithoutTheRecord) {
    storeEarlierRun({{"int_agree", V::ofInt(1)}}, kPolicyScript);
    // Set before start(), because init() decides there whether the record counts. The same stored
    // agreement would otherwise lead to no request and no popup.
    PrivacyPolicy::INS().DEBUG_POPUP_ALWAYS_ASK_AGE = 1;
    start();
    ASSERT_TRUE(deliver());
    EXPECT_EQ(scriptRequests(), 1u);
    EXPECT_TRUE(popupShown());
}

TEST_F(PrivacyPolicyTest, GotoPrivacyShowsTheTextScreenOverThePopup) {
    auto& pp = start();
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(popupShown());
    auto link = pp.interpreter()->element("ctrl_privacy");
    ASSERT_TRUE(link);
    engine::MouseEvent press(engine::MouseEvent::MOUSE_DOWN, 0, 0);
    link->dispatchEvent(press);
    EXPECT_TRUE(pp.shown());
    // The text screen is the stage's last child and so lies above the root, which holds the
    // popups.
    EXPECT_EQ(app->stage().getChildAt(app->stage().numChildren() - 1).get(), &pp);
    EXPECT_TRUE(popupShown()) << "the popup stays under it";

    // The privacy button of the menu does the same.
    pp.hide();
    pp.btnMainPrivacy()->dispatchEvent(press);
    EXPECT_TRUE(pp.shown());
}

}  // namespace
}  // namespace nimbleton
