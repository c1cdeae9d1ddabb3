// The reference consent server, reached through the app's HTTP client as the consent package will.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tests/engine/store/TempDir.h"
#include "tools/refserver/RefServer.h"

namespace {

using namespace std::chrono_literals;

// What one fetch came to. Either callback sets done, and ok tells which one ran; on a failure body
// holds the reason text instead of a page. If neither ran in time, the defaults stay: not ok,
// status 0, empty body.
struct Answer {
    bool done = false;
    bool ok = false;
    int status = 0;
    std::string body;
};

// Runs a consent server inside the test process and talks to it through the app's client. The
// server member exists from the start with default options but is not started, so a test either
// calls start() on it or replaces it through startWith().
class RefServerConsentTest : public ::testing::Test {
protected:
    // The old server object is replaced before the new one starts. ASSERT_TRUE returns from this
    // helper only, not from the test that called it.
    void startWith(refserver::Options options) {
        server = std::make_unique<refserver::RefServer>(std::move(options));
        ASSERT_TRUE(server->start());
    }

    // Turns the callback style of the client into a plain return value: it sends the request, then
    // polls until a callback has filled the answer. The path goes straight after the base URL,
    // which already ends in a slash.
    Answer fetch(const std::string& pathAfterBase) {
        Answer a;
        client.get(
            server->consentUrl() + pathAfterBase,
            [&](const engine::HttpResponse& r) {
                a = {true, true, r.status, r.body};
            },
            [&](const engine::HttpFailure& f) {
                a = {true, false, f.status, f.reason};
            });
        // The deadline keeps a lost answer from hanging the test run; the caller then sees ok ==
        // false.
        auto end = std::chrono::steady_clock::now() + 5s;
        while (!a.done && std::chrono::steady_clock::now() < end) {
            client.poll();
            std::this_thread::sleep_for(2ms);
        }
        return a;
    }

    std::unique_ptr<refserver::RefServer> server = std::make_unique<refserver::RefServer>();
    engine::HttpClient client;
};

TEST_F(RefServerConsentTest, TheScriptIsChosenByASafeApplicationIdOnly) {
    enginetest::TempDir data;
    std::filesystem::create_directories(data / "scripts");
    std::ofstream(data / "scripts/default.txt") << "DEFAULT SCRIPT";
    std::ofstream(data / "scripts/air.com.orbello.nimbleton.txt") << "NIMBLETON SCRIPT";
    // Lies one level above the scripts folder, so an id of "../secret" joined as
    // scripts/../secret.txt would reach it.
    std::ofstream(data / "secret.txt") << "SECRET";
    refserver::Options options;
    options.dataDir = data.path();
    startWith(options);

    struct Case {
        std::string id;
        std::string expected;
    };
    // The percent forms decode to the plain ones: "..%2Fsecret" and "%2E%2E%2Fsecret" both give
    // "../secret", and "%2Fetc%2Fpasswd" gives "/etc/passwd". Each odd id must get the default
    // script as a normal answer, not an error.
    const Case cases[] = {
        {"air.com.orbello.nimbleton", "NIMBLETON SCRIPT"},
        {"air.com.orbello.other", "DEFAULT SCRIPT"},
        {"", "DEFAULT SCRIPT"},
        {"../secret", "DEFAULT SCRIPT"},
        {"..%2Fsecret", "DEFAULT SCRIPT"},
        {"%2E%2E%2Fsecret", "DEFAULT SCRIPT"},
        {"scripts/../../secret", "DEFAULT SCRIPT"},
        {"%2Fetc%2Fpasswd", "DEFAULT SCRIPT"},
    };
    for (const Case& c : cases) {
        // The "&" right after "?" makes an empty first piece in the query. The recorded query
        // keeps it, while the parsed pairs must not contain an entry for it.
        Answer a = fetch("consent.php?&application_id=" + c.id + "&os=AND");
        ASSERT_TRUE(a.ok) << c.id << ": " << a.body;
        EXPECT_EQ(a.body, c.expected) << c.id;
    }
    auto scripts = server->requests("consent.php:script");
    // A request counts as a script request even when its id is empty or not accepted, so there is
    // one record for each case.
    ASSERT_EQ(scripts.size(), std::size(cases));
    EXPECT_EQ(scripts[0].query, "&application_id=air.com.orbello.nimbleton&os=AND");
    EXPECT_EQ(scripts[0].pairs,
              (refserver::Pairs{{"application_id", "air.com.orbello.nimbleton"}, {"os", "AND"}}));
    EXPECT_TRUE(server->consentReports().empty());
}

// The same consent.php without an application_id is a report. It is answered with "OK" and kept as
// pairs in the order sent, with values left as text, such as "null" and "1.19".
TEST_F(RefServerConsentTest, ReportsAreRecordedWithTheirPairsInOrder) {
    ASSERT_TRUE(server->start());
    Answer a = fetch("consent.php?int_callback=1&str_country=null&int_agree=1&bol_x=true&num_s=1.19");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.body, "OK");
    Answer empty = fetch("consent.php");
    ASSERT_TRUE(empty.ok);

    auto reports = server->consentReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (refserver::Pairs{{"int_callback", "1"},
                                            {"str_country", "null"},
                                            {"int_agree", "1"},
                                            {"bol_x", "true"},
                                            {"num_s", "1.19"}}));
    // A request with no query at all is still recorded, as a report with zero pairs.
    EXPECT_TRUE(reports[1].empty());
    EXPECT_TRUE(server->requests("consent.php:script").empty());
}

TEST_F(RefServerConsentTest, ThePrivacyPageIsALongHtmlPageThatSurvivesTheAppsCleanUp) {
    ASSERT_TRUE(server->start());
    Answer a = fetch("privacy.mobile.html");
    ASSERT_TRUE(a.ok);
    const std::string& page = a.body;
    auto body = page.find("<body>");
    auto end = page.find("</body>");
    // Both positions are checked first, because npos in the unsigned subtraction below would give
    // a meaningless length.
    ASSERT_NE(body, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end - body, 3000u);
    // The app drops every double space, tab and "<br />", so the page uses none of them.
    EXPECT_EQ(page.find("  "), std::string::npos);
    EXPECT_EQ(page.find('\t'), std::string::npos);
    EXPECT_EQ(page.find("<br />"), std::string::npos);
}

TEST_F(RefServerConsentTest, TheNoticeBarAnswerHasItsFields) {
    ASSERT_TRUE(server->start());
    // With no value set the server answers true, the same as value_or(true) here; the second pass
    // sets false and must get false back.
    for (std::optional<bool> shown : {std::optional<bool>(), std::optional<bool>(false)}) {
        server->setNoticeBarShown(shown);
        Answer a = fetch("cookie.privacy.php");
        ASSERT_TRUE(a.ok);
        // With exceptions turned off, bad JSON gives a discarded value, so the next check fails
        // and prints the body instead of throwing.
        auto json = nlohmann::json::parse(a.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << a.body;
        ASSERT_TRUE(json["ans"].is_boolean());
        EXPECT_EQ(json["ans"].get<bool>(), shown.value_or(true));
        for (const char* field : {"text_msg", "learn_more_msg", "learn_more_link", "okay_button_msg"}) {
            ASSERT_TRUE(json[field].is_string()) << field;
            EXPECT_FALSE(json[field].get<std::string>().empty()) << field;
        }
        EXPECT_EQ(json["learn_more_link"], server->consentUrl() + "privacy.mobile.html");
    }
}

TEST_F(RefServerConsentTest, FaultsApplyToTheirRouteAndItsSubRoutes) {
    ASSERT_TRUE(server->start());
    // A route name may carry a sub-route after the colon. This fault hits reports only, so the
    // script request two lines on still succeeds.
    server->setFault("consent.php:report", refserver::Fault::of(refserver::FaultKind::Fail500));
    EXPECT_FALSE(fetch("consent.php?int_agree=1").ok);
    EXPECT_TRUE(fetch("consent.php?&application_id=x&os=AND").ok);

    // Set on the parent route, this fault reaches the script sub-route, which has none of its own.
    // The report sub-route keeps its Fail500.
    server->setFault("consent.php", refserver::Fault::of(refserver::FaultKind::Empty));
    Answer script = fetch("consent.php?&application_id=x&os=AND");
    EXPECT_TRUE(script.ok);
    EXPECT_EQ(script.body, "");
    EXPECT_FALSE(fetch("consent.php?int_agree=1").ok) << "the more exact fault wins";

    server->clearFaults();
    EXPECT_TRUE(fetch("consent.php?int_agree=1").ok);
    // A failed report was still recorded: the server saw it.
    EXPECT_EQ(server->consentReports().size(), 3u);

    Answer missing = fetch("nothing.php");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    // A path that matches no route is recorded under the empty route name, with its full path
    // including the base.
    ASSERT_EQ(server->requests("").size(), 1u);
    EXPECT_EQ(server->requests("")[0].path, "/consent/nothing.php");
}

TEST_F(RefServerConsentTest, AnotherBasePathAndAFixedPort) {
    // Started only to learn a port number that is free, then stopped so that the real server can
    // bind it.
    refserver::RefServer probe;
    ASSERT_TRUE(probe.start());
    int port = probe.port();
    probe.stop();

    refserver::Options options;
    options.port = port;
    // Given without slashes at either end; the URL expected below has both added.
    options.consentBase = "privacy/v2";
    startWith(options);
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(server->consentUrl(), "http://127.0.0.1:" + std::to_string(port) + "/privacy/v2/");
    EXPECT_TRUE(fetch("consent.php?int_agree=1").ok);

    // startWith() took its own copy of the options, so this server asks for the same port while
    // the first one still holds it.
    refserver::RefServer clash(options);
    EXPECT_FALSE(clash.start()) << "a port in use cannot be bound twice";
}

}  // namespace
