// A script fetched from the reference consent server runs end to end: popups walked by presses and frames,
// values stored, the report recorded by the server and int_callback reset after its success.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/Run.h"
#include "engine/net/HttpClient.h"
#include "tests/game/privacy/PrivacyTestSupport.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton {
namespace {

using V = ScriptValue;
using namespace std::chrono_literals;

class CtrlEUServerTest : public test::PrivacyTest {
protected:
    void SetUp() override {
        PrivacyTest::SetUp();
        std::filesystem::create_directories(data / "scripts");
        std::ofstream(data / "scripts/default.txt", std::ios::binary)
            << test::readFixture("consent_flow.txt");
        refserver::Options options;
        options.dataDir = data.path();
        server = std::make_unique<refserver::RefServer>(options);
        ASSERT_TRUE(server->start());
    }
    void TearDown() override {
        engine::run().http().cancelAll();
        server->stop();
        PrivacyTest::TearDown();
    }

    // Frames of the one thread until the condition holds: the client is polled as the frame loop does.
    bool frames(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::run().http().poll();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::string fetchScript() {
        std::string script;
        bool done = false;
        engine::run().http().get(
            server->consentUrl() + "consent.php?&application_id=" + NIMBLETON_APP_ID + "&os=AND",
            [&](const engine::HttpResponse& r) {
                script = r.body;
                done = true;
            },
            [&](const engine::HttpFailure& f) {
                ADD_FAILURE() << "script request failed: " << f.reason;
                done = true;
            });
        EXPECT_TRUE(frames([&] { return done; }));
        return script;
    }

    static std::string pair(const refserver::Pairs& pairs, const std::string& name) {
        for (const auto& [n, v] : pairs) {
            if (n == name) return v;
        }
        return "<absent>";
    }

    enginetest::TempDir data;
    std::unique_ptr<refserver::RefServer> server;
};

TEST_F(CtrlEUServerTest, AFetchedScriptRunsToTheReport) {
    make();
    ctrl->consentServer = server->consentUrl();
    int closed = 0;
    ctrl->allFormsClosedFun = [&] { ++closed; };

    std::string script = fetchScript();
    ASSERT_FALSE(script.empty());
    ctrl->parse(script);
    EXPECT_EQ(val("str_country"), V::ofText("DE"));
    ASSERT_TRUE(ctrl->element("ctrl_child"));

    press("ctrl_child");
    EXPECT_EQ(val("int_age"), V::ofInt(8));
    ASSERT_TRUE(ctrl->element("ctrl_watch"));
    ctrl->onEnterFrame();
    EXPECT_TRUE(ctrl->element("ctrl_watch"));  // the task is not solved yet
    press("ctrl_task");
    ctrl->onEnterFrame();
    ASSERT_TRUE(ctrl->element("ctrl_yes"));

    press("ctrl_yes");
    EXPECT_EQ(val("int_agree"), V::ofInt(1));
    EXPECT_EQ(val("int_coppa"), V::ofInt(1));
    EXPECT_EQ(val("int_iba"), V::ofInt(0));
    ASSERT_TRUE(ctrl->element("ctrl_ok"));
    press("ctrl_ok");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ctrl->btnMainConsent->scaleX, 1);
    EXPECT_EQ(val("int_callback"), V::ofInt(1));
    EXPECT_FALSE(ctrl->passRunning());

    // The settling sends the report because int_callback is 1.
    ctrl->makeCallbackToServer();
    ASSERT_TRUE(frames([&] { return val("int_callback") == V::ofInt(0); }));
    auto reports = server->consentReports();
    ASSERT_EQ(reports.size(), 1u);
    const auto& r = reports[0];
    EXPECT_EQ(pair(r, "int_agree"), "1");
    EXPECT_EQ(pair(r, "int_age"), "8");
    EXPECT_EQ(pair(r, "str_country"), "DE");
    EXPECT_EQ(pair(r, "int_coppa"), "1");
    EXPECT_EQ(pair(r, "int_iba"), "0");
    EXPECT_EQ(pair(r, "int_parental_check"), "1");
    EXPECT_EQ(pair(r, "int_btn_consent"), "1");
    EXPECT_EQ(pair(r, "int_callback"), "1");

    // A restart finds the decision, the kept script and the reset int_callback.
    closed = 0;
    make();
    EXPECT_EQ(val("int_agree"), V::ofInt(1));
    EXPECT_EQ(val("int_callback"), V::ofInt(0));
    EXPECT_EQ(ctrl->defaultSettingsData, script);
    ctrl->consentServer = server->consentUrl();
    ctrl->parse(ctrl->defaultSettingsData);
    EXPECT_FALSE(ctrl->element("ctrl_child"));  // decided: no popup

    // The consent button opens the menu popup; its report never carries int_from_menu.
    ctrl->btnMainConsent->scaleX = 1;
    pressObject(ctrl->btnMainConsent);
    EXPECT_EQ(val("int_from_menu"), V::ofInt(1));
    // The stored script's head set int_callback to null again, so the end of the popups asks for a
    // report.
    press("ctrl_close");
    EXPECT_EQ(closed, 0);  // the new interpreter has no controller callback
    EXPECT_EQ(val("int_callback"), V::ofInt(1));
    ctrl->makeCallbackToServer();
    ASSERT_TRUE(frames([&] { return val("int_callback") == V::ofInt(0); }));
    reports = server->consentReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(pair(reports[1], "int_from_menu"), "<absent>");
    EXPECT_EQ(pair(reports[1], "int_agree"), "1");
}

TEST_F(CtrlEUServerTest, AFailedReportLeavesTheCallbackForTheNextSettling) {
    server->setFault("consent.php:report", refserver::Fault::of(refserver::FaultKind::Fail500));
    make();
    ctrl->consentServer = server->consentUrl();
    ctrl->parseCmdList("int_callback=1; str_note=str_a&b=c#d; save=1;");
    ctrl->makeCallbackToServer();
    ASSERT_TRUE(frames([&] { return engine::run().http().pendingCount() == 0; }));
    ASSERT_EQ(server->consentReports().size(), 1u);
    EXPECT_EQ(val("int_callback"), V::ofInt(1));
    // The value that holds address marks arrives whole.
    EXPECT_EQ(pair(server->consentReports().at(0), "str_note"), "a&b=c#d");

    server->clearFaults();
    ctrl->makeCallbackToServer();
    ASSERT_TRUE(frames([&] { return val("int_callback") == V::ofInt(0); }));
    make();
    EXPECT_EQ(val("int_callback"), V::ofInt(0));
}

}  // namespace
}  // namespace nimbleton
