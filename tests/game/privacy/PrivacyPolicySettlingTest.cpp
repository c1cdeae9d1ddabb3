// The boot gate's consent work (ConsentSettling) end to end on the headless player, against the reference
// server serving this game's first-run consent script: the identifier, the start of the controller, the
// popups a child and a parent go through, settling, the report, offline and slow starts, a second start
// and the consent button of the settings menu. Screenshots of every popup land in
// <build>/privacy-screens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdSimulated.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/Bootstrap.h"
#include "game/privacy/ConsentRecord.h"
#include "game/privacy/ConsentSettling.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/privacy/elements/VelAge9Btn.h"
#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelParentsTask.h"
#include "game/privacy/elements/VelText.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/code/NextStart.h"
#include "tests/game/privacy/ConsentRuleNames.h"
#include "tools/play/Player.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton {
namespace {

using namespace std::chrono_literals;
using V = ScriptValue;

// What the boot gate does around ConsentSettling: CONSENT_ACQUIRE first, then the settled flag.
class TestGate : public engine::Sprite {
public:
    static constexpr const char* CONSENT_ACQUIRE = "CONSENT_ACQUIRE";
    TestGate()
        : settling(*this, [this] {
              // A listener reads isInit while the event is being dispatched. With these two lines
              // swapped, the first settling would already be seen as true, and the tests that
              // expect false first would fail.
              dispatchEvent(CONSENT_ACQUIRE);
              // Nothing sets this back, so a second settling dispatches with isInit already true.
              // Two settlings of one gate therefore leave the list false, true in `acquired`.
              isInit = true;
          }) {}
    // Declared, and so built, before isInit. The callback must not run inside this member's
    // constructor, because isInit's own initial false would then overwrite the true. The work
    // itself starts with begin(), which startRun() calls later.
    ConsentSettling settling;
    bool isInit = false;
};

// Gives the value of the first pair with this name. A missing name yields a text of its own, so a
// report that leaves a value out can be told from one that sends it empty.
std::string pairOf(const refserver::Pairs& pairs, const std::string& name) {
    for (const auto& [n, v] : pairs) {
        if (n == name) return v;
    }
    return "<absent>";
}

class PrivacyPolicySettlingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are redirected before the first start. Server and service are made once for
        // a test and not once for a start, so the server's records pile up over several starts
        // until a test calls clearRecords().
        engine::AppFolders::overrideRoot(folders.path());
        server = std::make_unique<refserver::RefServer>();
        ASSERT_TRUE(server->start());
        service = std::make_shared<engine::SimulatedAdvertisingIdService>();
    }
    void TearDown() override {
        endRun();
        server->stop();
        // The store is closed while the folder override still holds, so that its last file work
        // belongs to the test's folder and not to the real one.
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }

    // A start of the app: a run of its own on the test's folders, asking the test's server and the
    // device's advertising-id service (`service`; none: the desktop's), the root with its progress bar,
    // and the gate made as the shell makes it.
    void startRun() {
        // Lets a test start the app twice. The folders and the server stay, so the second start
        // finds the consent record the first one left, unless the test removes it in between.
        endRun();
        start = std::make_unique<nimbleton::testing::NextStart>();
        ASSERT_TRUE(loadGameAssets());
        Settings::overrideConsentServer(server->consentUrl());
        // The service is handed to engine::run(), so NextStart has to have made the new run by
        // now; installed earlier, it would go to the run being left.
        engine::run().installAdvertisingId(service);
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        // Answers are delivered inside app->step(). A test that stops stepping receives nothing
        // unless drain() polls for it.
        app->addFrameHook([] { engine::run().http().poll(); });
        player = std::make_unique<play::Player>(*app, static_cast<engine::HeadlessBackend&>(app->backend()),
                                                shotDir());
        root = std::make_shared<engine::MovieClip>();
        root->name = "main";
        root->graphics.beginFill(0xBFE8FF);
        root->graphics.drawRect(0, 0, 1280, 768);
        root->graphics.endFill();
        bar = std::make_shared<engine::MovieClip>();
        bar->name = "bar_content";
        bar->graphics.beginFill(0xFFB84D);
        bar->graphics.drawRoundRect(340, 600, 600, 60, 30);
        bar->graphics.endFill();
        root->addChild(bar);
        app->stage().addChild(root);
        // The gate is new with each start, so its list begins again too; `acquired` and
        // settlings() then count the same start.
        acquired.clear();
        gate = std::make_shared<TestGate>();
        // Attached before begin(), so that even a settling that came at once would be recorded.
        acquire = gate->listen(TestGate::CONSENT_ACQUIRE,
                               [this](engine::Event&) { acquired.push_back(gate->isInit); });
        gate->settling.begin();
        root->addChild(gate);
    }
    void endRun() {
        // `start` also tells whether a run exists, so startRun() and TearDown can call this
        // without knowing whether there is anything to end.
        if (!start) return;
        // The order matters: the gate goes first and open requests are cancelled before the
        // display objects disappear. The player refers to the app and must go before it. `start`
        // is last, because engine::run() is still used here.
        gate.reset();
        engine::run().http().cancelAll();
        player.reset();
        root.reset();
        bar.reset();
        app.reset();
        start.reset();
    }

    // Asks the condition before each step, so one that already holds costs no frame, and once more
    // after the loop, so the result of the last step counts too. On a timeout it returns false and
    // leaves the failing to the caller's ASSERT.
    bool framesUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        auto end = std::chrono::steady_clock::now() + 30s;
        // Two limits hold at once: the number of frames, which is app time, and 30 seconds of real
        // time. A caller that wants a tight bound passes a small maxFrames, such as 10.
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < end; ++i) {
            if (done()) return true;
            app->step();
            // Frames would otherwise run much faster than real time, and the server needs some
            // real time to answer.
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    // Polls the client without stepping the app, so no tick or animation moves on while it waits.
    // It returns false when requests are still open after ten seconds.
    bool drain() {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (engine::run().http().pendingCount() > 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::run().http().poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Looked up afresh on each call, so no reference to the controller is carried from one start
    // of the app to the next.
    PrivacyPolicy& pp() { return PrivacyPolicy::INS(); }
    V val(const std::string& name) { return pp().getGlobalValue(name); }
    engine::DisplayObjectPtr element(const std::string& name) { return pp().interpreter()->element(name); }
    // framesUntil() asks this from the first frame on, when the controller may not have started.
    // The order of the three checks lets such an early question give false instead of reaching for
    // an interpreter that is not there.
    bool shows(const std::string& elementName) {
        return PrivacyPolicy::exists() && pp().interpreter() && element(elementName) != nullptr;
    }
    bool waitFor(const std::string& elementName) {
        return framesUntil([&] { return shows(elementName); });
    }
    // A finger on the middle of an object.
    void tap(const engine::DisplayObjectPtr& o) {
        // A failed ASSERT leaves this helper and not the test that called it; the failure is still
        // recorded, and the test runs on to its next check.
        ASSERT_TRUE(o);
        auto b = o->getBounds(nullptr);
        // An object at x 100 that is 40 wide is tapped at x 120. The press goes through the player
        // at a position on the screen, unlike an event dispatched straight to the object.
        player->tap(b.x + b.width / 2, b.y + b.height / 2);
    }
    void tapElement(const std::string& name) { tap(element(name)); }
    void typeAge(const std::string& digits) {
        auto keypad = std::dynamic_pointer_cast<VelAge9Btn>(element("agebtns9_age"));
        ASSERT_TRUE(keypad);
        // The digits are pressed from left to right: "34" presses b3 and then b4. The check below
        // compares the whole age with the text, so the keypad has to be empty at the start.
        for (char d : digits) tap(keypad->mc->getChildByName(std::string("b") + d));
        EXPECT_EQ(keypad->userAge(), std::stoi(digits));
    }
    // Presses the answer button that shows `right ? result : a wrong number`.
    void answerTask(bool right) {
        // The task and its result are looked up on each call, so a second call works on what the
        // popup shows then.
        auto task = std::dynamic_pointer_cast<VelParentsTask>(element("prtask_task"));
        ASSERT_TRUE(task);
        for (int i = 0; i < 6; ++i) {
            auto b = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(
                task->mc->getChildByName("b" + std::to_string(i)));
            ASSERT_TRUE(b);
            auto txt = b->child<engine::TextField>("txt");
            ASSERT_TRUE(txt);
            // The comparison serves both cases. With a result of 12, `right` presses the first
            // button showing 12; otherwise it is the first button showing something else, which is
            // b1 if b0 happens to hold the 12.
            if ((txt->text() == std::to_string(task->result)) == right) {
                tap(b);
                return;
            }
        }
        FAIL() << "no button to press";
    }
    std::string shot(const std::string& name) {
        // One step brings changes made since the last frame onto the screen. Up to 30 more follow
        // while drawing is held, and then the picture is taken in either case.
        app->step();
        // Popups that come up are drawn once their pictures are made.
        for (int i = 0; i < 30 && CtrlEU::INS && CtrlEU::INS->view().drawingHeld(); ++i) app->step();
        auto path = player->screenshot(name);
        EXPECT_FALSE(path.empty());
        return path;
    }
    std::string shotDir() {
        auto dir = std::filesystem::path(NIMBLETON_GEN_DIR) / ".." / "privacy-screens";
        // The folder is made first because canonical() throws for a path that does not exist.
        std::filesystem::create_directories(dir);
        return std::filesystem::canonical(dir).string();
    }
    std::vector<refserver::Pairs> reportsAtServer() {
        // A report still on its way would be missing from the list, so open requests are finished
        // first. No frame passes here: a report that a later tick would send has to be waited for
        // by stepping.
        EXPECT_TRUE(drain());
        return server->consentReports();
    }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    std::unique_ptr<refserver::RefServer> server;
    std::shared_ptr<engine::SimulatedAdvertisingIdService> service;
    std::unique_ptr<nimbleton::testing::NextStart> start;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<play::Player> player;
    std::shared_ptr<engine::MovieClip> root;
    std::shared_ptr<engine::MovieClip> bar;
    std::shared_ptr<TestGate> gate;
    // One entry for each CONSENT_ACQUIRE of the current start, so its size can be compared with
    // settlings().
    std::vector<bool> acquired;
    engine::Subscription acquire;  // isInit as each CONSENT_ACQUIRE listener saw it
};

// An age of 7 leads through the parents' task to the region and then to the children's popup. Each
// value is read after the next popup has come up, when the press before it has surely been
// handled.
TEST_F(PrivacyPolicySettlingTest, FirstStartOnlineAYoungChildWithAParent) {
    service->identifier = "ad-id-1";
    service->limitAdTracking = true;
    startRun();
    EXPECT_TRUE(gate->settling.isIBA()) << "true before consent is settled";
    ASSERT_TRUE(waitFor("agebtns9_age"));
    EXPECT_EQ(gate->settling.advertiserId(), "ad-id-1");
    EXPECT_FALSE(bar->visible) << "the popups take the screen without the progress bar";
    EXPECT_FALSE(gate->isInit);
    shot("consent_1_age");

    typeAge("7");
    shot("consent_1b_age_typed");
    tapElement("btn_ok");
    ASSERT_TRUE(waitFor("prtask_task"));
    EXPECT_EQ(val("int_age"), V::ofInt(7));
    shot("consent_2_parents");

    answerTask(true);
    ASSERT_TRUE(waitFor("btn_eu"));
    EXPECT_EQ(val("int_parental_check"), V::ofInt(1));
    shot("consent_3_region");

    tapElement("btn_eu");
    ASSERT_TRUE(waitFor("btn_play"));
    shot("consent_4_kids");

    // The link to the privacy text opens the text screen over the popup; its close button closes it.
    auto link = std::dynamic_pointer_cast<VelText>(element("txt_link"));
    // The tap goes to the text's own btn, which exists for a link; without it there would be
    // nothing to press.
    ASSERT_TRUE(link && link->btn);
    tap(link->btn);
    EXPECT_TRUE(pp().shown());
    shot("consent_4b_privacy_over_popup");
    tap(pp().btnClose);
    EXPECT_FALSE(pp().shown());

    // Opening and closing the privacy text must not count as an end of the popups. Up to the press
    // on btn_play nothing has settled.
    EXPECT_TRUE(acquired.empty());
    tapElement("btn_play");
    ASSERT_TRUE(framesUntil([&] { return gate->isInit; }));
    EXPECT_EQ(gate->settling.settlings(), 1);
    EXPECT_EQ(acquired, std::vector<bool>{false}) << "CONSENT_ACQUIRE comes before isInit";
    EXPECT_TRUE(bar->visible);
    EXPECT_EQ(bar->currentFrame(), 1);
    EXPECT_EQ(val("int_agree"), V::ofInt(1));
    // Agreement and tracking are separate values: the child's run ends with int_agree 1 and
    // int_iba 0.
    EXPECT_EQ(val("int_iba"), V::ofInt(0));
    EXPECT_EQ(val("int_coppa"), V::ofInt(1));
    EXPECT_EQ(val("int_coppa_eu"), V::ofInt(1));
    EXPECT_EQ(val("str_country"), V::ofText("EU"));
    EXPECT_FALSE(gate->settling.isIBA());
    EXPECT_TRUE(ConsentRecord::current().value().child);
    EXPECT_TRUE(ConsentRecord::current().value().euChild);
    EXPECT_EQ(pp().btnMainConsent()->scaleX, 1) << "the consent button is switched on";

    // Has to come before the check of int_callback below: the value goes back to 0 when the
    // server's answer is delivered, and that happens while the requests are drained.
    auto reports = reportsAtServer();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(pairOf(reports[0], "int_iba"), "0");
    EXPECT_EQ(pairOf(reports[0], "int_age"), "7");
    EXPECT_EQ(pairOf(reports[0], "int_agree"), "1");
    EXPECT_EQ(pairOf(reports[0], "int_from_menu"), "<absent>");
    EXPECT_EQ(val("int_callback"), V::ofInt(0)) << "reset by the report's success";
    // 200 frames are more than the 150 the controller waits for a script, so a wait that was not
    // ended would show up here as a second settling.
    for (int i = 0; i < 200; ++i) app->step();
    EXPECT_EQ(gate->settling.settlings(), 1) << "settles once";
}

TEST_F(PrivacyPolicySettlingTest, AnAdultsConsentIsOverriddenWhereTrackingIsLimited) {
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "not limited");
        endRun();
        // Without the record, the second pass is a first start again and shows the age popup. It
        // is removed after the run has ended, so that run can't write it back.
        engine::run().store().remove(test::kConsentRecord);
        // Makes the count of one report hold for this pass alone; the server is the same in both.
        server->clearRecords();
        service->limitAdTracking = limited;
        startRun();
        ASSERT_TRUE(waitFor("agebtns9_age"));
        typeAge("34");
        tapElement("btn_ok");
        ASSERT_TRUE(waitFor("btn_other"));
        EXPECT_FALSE(shows("prtask_task")) << "no parents' task for an adult";
        tapElement("btn_other");
        ASSERT_TRUE(waitFor("btn_yes"));
        if (!limited) shot("consent_5_choices");
        // Capturing begins right before the answer, so the log holds what the choice itself
        // causes.
        engine::LogCapture logs;
        tapElement("btn_yes");
        ASSERT_TRUE(framesUntil([&] { return gate->isInit; }));
        // The player says yes in both passes. With tracking limited, the yes still ends as int_iba
        // 0, in the value table as well as in the report further down.
        EXPECT_EQ(gate->settling.isIBA(), !limited);
        EXPECT_EQ(val("int_iba"), V::ofInt(limited ? 0 : 1));
        // Compared with `limited` and not merely expected, so the line must also be absent in the
        // pass without the limit.
        EXPECT_EQ(logs.contains("force int_iba to 0 values because trackingEnable is false in BootUp"),
                  limited);
        EXPECT_FALSE(ConsentRecord::current().value().child);
        auto reports = reportsAtServer();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(pairOf(reports[0], "int_iba"), limited ? "0" : "1");
        EXPECT_EQ(pairOf(reports[0], "str_country"), "WORLD");
    }
}

TEST_F(PrivacyPolicySettlingTest, AChildWithoutTheParentsAnswerPlaysWithTheStrictestValues) {
    startRun();
    ASSERT_TRUE(waitFor("agebtns9_age"));
    typeAge("6");
    tapElement("btn_ok");
    ASSERT_TRUE(waitFor("prtask_task"));
    // The first wrong answer leaves the task on the screen, and the second one ends it and leads
    // to btn_play, without a region being asked.
    answerTask(false);
    shot("consent_2b_parents_wrong");
    answerTask(false);
    ASSERT_TRUE(waitFor("btn_play"));
    shot("consent_6_locked");
    tapElement("btn_play");
    ASSERT_TRUE(framesUntil([&] { return gate->isInit; }));
    // Null means that no decision was stored, which differs from a stored 0. The strict values
    // below hold for play all the same.
    EXPECT_TRUE(val("int_agree").isNull()) << "asked again at the next start";
    EXPECT_EQ(val("int_iba"), V::ofInt(0));
    EXPECT_TRUE(ConsentRecord::current().value().child);
    EXPECT_TRUE(ConsentRecord::current().value().euChild);
    EXPECT_FALSE(gate->settling.isIBA());
}

TEST_F(PrivacyPolicySettlingTest, OfflineFirstStartSettlesTwiceAndReportsOnce) {
    // The script request fails while the report can still reach the server, so the one try is seen.
    server->setFault("consent.php:script", refserver::Fault::of(refserver::FaultKind::Fail500));
    startRun();
    // A failed request runs the fallback at once and again at the next tick, and both settle the
    // gate. The first finds isInit false and the second finds it true.
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() == 2; }));
    EXPECT_EQ(acquired, (std::vector<bool>{false, true}));
    EXPECT_TRUE(bar->visible);
    for (int i = 0; i < 60; ++i) app->step();
    EXPECT_EQ(gate->settling.settlings(), 2);
    EXPECT_EQ(reportsAtServer().size(), 1u);
    EXPECT_EQ(pp().btnMainConsent()->scaleX, 0);

    // Without any server: the same, and the bar is touched by the first settling only.
    endRun();
    // startRun() still hands out this server's address, but nothing answers there any more.
    server->stop();
    engine::run().store().remove(test::kConsentRecord);
    engine::LogCapture logs;
    startRun();
    // Hidden by hand, so that a visible bar afterwards can come from the settling alone. The same
    // is done again before the second settling, where the bar has to stay hidden.
    bar->visible = false;
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() >= 1; }));
    EXPECT_TRUE(bar->visible);
    bar->visible = false;
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() == 2; }));
    EXPECT_FALSE(bar->visible) << "the second settling leaves the bar alone";
    EXPECT_TRUE(gate->isInit);
    EXPECT_EQ(pp().btnMainConsent()->scaleX, 0);
    ASSERT_TRUE(drain());
    std::size_t reportTries = 0;
    // No server is there to count the tries, so they are counted in the log. The script request's
    // query begins with &application_id, so this text matches reports and not script requests.
    for (std::size_t at = logs.text().find("consent.php?int_"); at != std::string::npos;
         at = logs.text().find("consent.php?int_", at + 1)) {
        ++reportTries;
    }
    EXPECT_EQ(reportTries, 1u);
}

TEST_F(PrivacyPolicySettlingTest, ASlowServerMeansTheFallbackAndALateAnswerIsIgnored) {
    server->setFault("consent.php:script", refserver::Fault::delay(4000));
    startRun();
    // Frames pass here with about a millisecond of sleep in between, so the 150-frame wait is
    // normally over long before the four seconds of delay. Without a failed request there is one
    // fallback and one settling, not two.
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() == 1; }));
    EXPECT_EQ(pp().fallbackRuns(), 1);
    EXPECT_FALSE(pp().scriptRequestPending());
    EXPECT_TRUE(bar->visible);
    // Waits in real time beyond the delay, and then steps, so that an answer would have its chance
    // to be delivered.
    std::this_thread::sleep_for(4100ms);
    for (int i = 0; i < 30; ++i) app->step();
    EXPECT_TRUE(bar->visible) << "no severStringLoaded for a late answer";
    EXPECT_FALSE(shows("agebtns9_age"));
    EXPECT_EQ(gate->settling.settlings(), 1);
}

TEST_F(PrivacyPolicySettlingTest, ASecondStartWithTheStoredAgreementSettlesAtOnce) {
    startRun();
    ASSERT_TRUE(waitFor("agebtns9_age"));
    typeAge("40");
    tapElement("btn_ok");
    ASSERT_TRUE(waitFor("btn_other"));
    tapElement("btn_other");
    ASSERT_TRUE(waitFor("btn_no"));
    tapElement("btn_no");
    ASSERT_TRUE(framesUntil([&] { return gate->isInit; }));
    // The first run's report has to arrive before the records are cleared; otherwise it could turn
    // up among those of the second start.
    ASSERT_TRUE(drain());
    server->clearRecords();

    engine::LogCapture logs;
    startRun();
    ASSERT_TRUE(framesUntil([&] { return gate->settling.controllerStarted(); }));
    // framesUntil() returned right after the frame in which the controller started, and no step
    // lies between, so the gate settled in that same frame.
    EXPECT_TRUE(gate->isInit) << "settled in the frame the controller started";
    EXPECT_EQ(gate->settling.settlings(), 1);
    EXPECT_TRUE(logs.contains("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:"));
    EXPECT_TRUE(logs.contains("\t\t\t[int_agree]:1"));
    EXPECT_EQ(pp().btnMainConsent()->scaleX, 1);
    // The first start ended with btn_no: that stores int_agree 1 with int_iba 0, so refusing
    // tracking is a finished decision as well and is not asked again.
    EXPECT_EQ(val("int_iba"), V::ofInt(0));
    for (int i = 0; i < 30; ++i) app->step();
    ASSERT_TRUE(drain());
    EXPECT_TRUE(server->requests("consent.php:script").empty());
    EXPECT_FALSE(shows("agebtns9_age"));
    EXPECT_EQ(gate->settling.settlings(), 1);

    // The consent button of the settings menu reopens the consent popups; ending them settles again.
    engine::MouseEvent press(engine::MouseEvent::MOUSE_DOWN, 0, 0);
    // The press is dispatched to the button itself, since the test builds no settings menu to tap
    // in.
    pp().btnMainConsent()->dispatchEvent(press);
    ASSERT_TRUE(waitFor("prtask_task"));
    EXPECT_EQ(val("int_from_menu"), V::ofInt(1));
    shot("consent_7_parents_flag");
    // Closing the task without an answer ends the popups too, and so counts as a settling.
    tapElement("btn_close");
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() == 2; }));
    EXPECT_EQ(acquired.size(), 2u);

    // Through the task to new choices: the report carries them.
    pp().btnMainConsent()->dispatchEvent(press);
    ASSERT_TRUE(waitFor("prtask_task"));
    answerTask(true);
    ASSERT_TRUE(waitFor("agebtns9_age"));
    typeAge("40");
    tapElement("btn_ok");
    ASSERT_TRUE(waitFor("btn_other")) << "the grown-up has passed the task already";
    tapElement("btn_other");
    ASSERT_TRUE(waitFor("btn_yes"));
    tapElement("btn_yes");
    ASSERT_TRUE(framesUntil([&] { return gate->settling.settlings() == 3; }));
    EXPECT_TRUE(gate->settling.isIBA());
    auto reports = reportsAtServer();
    ASSERT_FALSE(reports.empty());
    // The last report is the one that belongs to the new choices; earlier ones may stand before
    // it, so their number is left open.
    EXPECT_EQ(pairOf(reports.back(), "int_iba"), "1");
}

TEST_F(PrivacyPolicySettlingTest, WithoutAnIdentifierServiceTheControllerStartsAtTheNextFrame) {
    service = nullptr;  // the desktop service: not supported
    engine::LogCapture logs;
    startRun();
    // No frame has passed since begin(), yet the search for an identifier is already over. The
    // controller is held back until the step below.
    EXPECT_TRUE(gate->settling.idReceived()) << "IDFA_RECEIVED came during the gate's creation";
    EXPECT_FALSE(gate->settling.controllerStarted());
    EXPECT_FALSE(gate->settling.advertiserId());
    app->step();
    EXPECT_TRUE(gate->settling.controllerStarted());
    EXPECT_TRUE(logs.contains("initRoot"));
    EXPECT_TRUE(logs.contains(std::string(54, '=') + "\nint_iba: "));
    ASSERT_TRUE(waitFor("agebtns9_age"));
    EXPECT_FALSE(logs.contains("force int_iba"));
}

TEST_F(PrivacyPolicySettlingTest, AnIdentifierServiceThatNeverAnswersGivesNoIdentifierAfterItsTimeLimit) {
    service->answers = false;
    startRun();
    // That makes 150 frames. After 148 nothing may have come, and then ten more frames at most may
    // pass before the controller starts.
    const int limitFrames = 5 * 30;  // the five seconds we chose to wait, at 30 frames a second
    for (int i = 0; i < limitFrames - 2; ++i) app->step();
    EXPECT_FALSE(gate->settling.idReceived());
    ASSERT_TRUE(framesUntil([&] { return gate->settling.controllerStarted(); }, 10));
    // A service that stays silent is treated like one with tracking switched off: no identifier
    // and trackingEnabled() false.
    EXPECT_FALSE(gate->settling.advertiserId());
    EXPECT_FALSE(gate->settling.trackingEnabled());
}

TEST_F(PrivacyPolicySettlingTest, AgeCountryAndAdvertisingIdNeverReachTheNormalLog) {
    std::string normal, debug;
    engine::setLogSink(
        [&](const std::string& line, bool isDebug) { (isDebug ? debug : normal) += line + "\n"; });
    service->identifier = "ad-id-secret-4242";
    startRun();
    ASSERT_TRUE(waitFor("agebtns9_age"));
    typeAge("87");
    tapElement("btn_ok");
    ASSERT_TRUE(waitFor("btn_other"));
    tapElement("btn_other");
    ASSERT_TRUE(waitFor("btn_yes"));
    tapElement("btn_yes");
    ASSERT_TRUE(framesUntil([&] { return gate->isInit; }));
    // Runs the script's own tr command on both values, so that whatever it logs goes through the
    // sink as well.
    pp().interpreter()->parseCmdList("tr=int_age; tr=str_country;");
    for (int i = 0; i < 30; ++i) app->step();
    engine::setLogSink(nullptr);

    // The value itself is kept in full; it is the log text that has to leave it out.
    EXPECT_EQ(val("int_age"), V::ofInt(87));
    EXPECT_EQ(normal.find("ad-id-secret-4242"), std::string::npos);
    EXPECT_EQ(normal.find("WORLD"), std::string::npos);
    // Finds 87 as a number of its own: "int_age: 87" would match, while 187 or 870 inside another
    // number would not.
    EXPECT_FALSE(std::regex_search(normal, std::regex("(^|[^0-9])87([^0-9]|$)"))) << normal;
    // Also proves that the normal log was filled, so the searches above did not pass on an empty
    // text.
    EXPECT_NE(normal.find("int_age: (set)"), std::string::npos) << "the listing keeps its line";
    EXPECT_NE(normal.find("str_country: (set)"), std::string::npos);
}

TEST_F(PrivacyPolicySettlingTest, TheLogListsTheConsentValuesInOrder) {
    startRun();
    ASSERT_TRUE(waitFor("agebtns9_age"));
    engine::LogCapture logs;
    ConsentSettling::logConsentValues();
    std::string expected = std::string(54, '=');
    for (const char* name : {"int_iba", "int_age", "str_country", "int_agree", "int_coppa", "int_coppa_eu",
                             "int_parental_check", "int_callback", "int_btn_consent", "str_content_rating"})
        expected += "\n" + std::string(name) + ": ";
    // Reduces the log to what is compared: each line is cut after its first ": ", so "int_iba: 1"
    // becomes "int_iba: ", and the line of equals signs, which has none, stays whole. The values
    // may then differ without breaking the check of the order.
    std::string got;
    std::size_t from = 0;
    for (std::size_t nl; (nl = logs.text().find('\n', from)) != std::string::npos; from = nl + 1) {
        std::string line = logs.text().substr(from, nl - from);
        got += (got.empty() ? "" : "\n") +
               line.substr(0, line.find(": ") == std::string::npos ? line.size() : line.find(": ") + 2);
    }
    EXPECT_EQ(got, expected);
    // These two lines show the difference between a value that is 0 and one that is not there,
    // which is listed as null.
    EXPECT_NE(logs.text().find("int_parental_check: 0\n"), std::string::npos);
    EXPECT_NE(logs.text().find("str_content_rating: null\n"), std::string::npos);
}

}  // namespace
}  // namespace nimbleton
