/*
 * Runs HttpClient against a local RefServer and checks what reaches the caller and when. The
 * fixture's poll sets inPoll around client.poll(), and note, called by the handlers, reads that
 * flag to catch a notice that comes at any other time. A typical test sets a fault on the server,
 * sends requests, polls until its condition holds, and then looks at an Outcome or at the requests
 * the server recorded. The last tests change a made-up interface list and check which
 * NetworkWatcher listeners are told from the client's poll.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/CurlApi.h"
#include "engine/net/HttpClient.h"
#include "tools/refserver/RefServer.h"

namespace {

using engine::HttpClient;
using engine::HttpFailure;
using engine::HttpFailureKind;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

// What reached the caller, and whether it came from inside poll().
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    // Counts completions and failures together, so a request that reports both, or one of them
    // twice, shows as more than 1.
    int notices = 0;
    bool outsidePoll = false;
    bool done() const { return notices > 0; }
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    void poll() {
        inPoll = true;
        client.poll();
        inPoll = false;
    }

    // Polls like a frame loop until `done` holds or the time is up.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // The condition is tested after the poll, so a notice delivered in this round is seen
            // at once.
            poll();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // The handlers keep a reference to out, so the Outcome has to live until the request has ended
    // or been cancelled.
    std::shared_ptr<HttpRequest> get(const std::string& u, Outcome& out,
                                     engine::HttpRequestOptions opts = {}) {
        return client.get(
            u, [this, &out](const HttpResponse& r) { note(out).response = r; },
            [this, &out](const HttpFailure& f) { note(out).failure = f; }, std::move(opts));
    }

    // Returns its argument so that a handler can count the notice, check where it came from and
    // store the result in one statement.
    Outcome& note(Outcome& out) {
        ++out.notices;
        if (!inPoll) out.outsidePoll = true;
        return out;
    }

    // Declared before the client, so it is destroyed after it: the client can drop its open
    // requests while the server is still up.
    refserver::RefServer server;
    HttpClient client;
    bool inPoll = false;
};

TEST_F(HttpClientTest, GetDeliversTheTextAnswerOnlyFromPoll) {
    Outcome out;
    auto request = get(url("/diag/echo?a=1&b=two"), out);
    EXPECT_TRUE(request->pending());
    EXPECT_EQ(request->url(), url("/diag/echo?a=1&b=two"));
    // Long enough for a loopback answer to arrive. It still has to wait, since notices are handed
    // out from poll() alone.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(out.done()) << "a notice arrived without poll()";

    ASSERT_TRUE(pollUntil([&] { return out.done(); }));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->status, 200);
    EXPECT_EQ(out.response->body, "GET\na=1&b=two\n");
    EXPECT_EQ(request->state(), HttpRequest::State::Completed);
    EXPECT_FALSE(out.outsidePoll);

    // Further polls would bring out a second notice for the same request.
    for (int i = 0; i < 5; ++i) poll();
    EXPECT_EQ(out.notices, 1);
    EXPECT_EQ(client.pendingCount(), 0u);
}

// One request per row, all to the same path, with the server's fault changed in between. A row
// with a failure kind expects that notice, its status and a log line; a row without one expects a
// completion, and only then is bodySize compared.
TEST_F(HttpClientTest, EachKindOfTroubleReachesTheCallerAsTheRightNotice) {
    struct Case {
        const char* what;
        refserver::Fault fault;
        engine::HttpRequestOptions options;
        std::optional<HttpFailureKind> failure;  // none: a completion
        int status;
        std::size_t bodySize;
    };
    // A status of 500 is a failure that keeps its number, while the other failures report 0. The
    // default cap is 4 * 1024 * 1024 = 4194304 bytes, and its row sends one more. For the answer
    // of unknown length, no announced size can warn the client, so the limit has to hold while
    // bytes come in: 1048576 against 100000. Empty and garbage bodies are completions, because the
    // client does not judge content.
    const Case cases[] = {
        {"server error",
         refserver::Fault::of(refserver::FaultKind::Fail500),
         {},
         HttpFailureKind::HttpStatus,
         500,
         21},
        {"dropped connection",
         refserver::Fault::of(refserver::FaultKind::Drop),
         {},
         HttpFailureKind::Dropped,
         0,
         0},
        {"timeout", refserver::Fault::delay(3000), engine::HttpRequestOptions().withTimeout(200ms),
         HttpFailureKind::Timeout, 0, 0},
        {"oversized answer", refserver::Fault::oversized(1u << 20),
         engine::HttpRequestOptions().withMaxBytes(64u * 1024u), HttpFailureKind::TooLarge, 0, 0},
        {"answer over the default cap",
         refserver::Fault::oversized(4u * 1024u * 1024u + 1),  // the cap we chose: 4 MiB
         {},
         HttpFailureKind::TooLarge,
         0,
         0},
        {"oversized answer of unknown length", refserver::Fault::oversized(1u << 20, true),
         engine::HttpRequestOptions().withMaxBytes(100000), HttpFailureKind::TooLarge, 0, 0},
        {"empty answer", refserver::Fault::of(refserver::FaultKind::Empty), {}, std::nullopt, 200, 0},
        {"garbage answer", refserver::Fault::of(refserver::FaultKind::Garbage), {}, std::nullopt, 200, 512},
        {"slow but in time", refserver::Fault::delay(100), engine::HttpRequestOptions().withTimeout(3000ms),
         std::nullopt, 200, 5},
    };
    for (const Case& c : cases) {
        server.setFault("diag/echo", c.fault);
        Outcome out;
        // A fresh capture for each row, so that a line logged for an earlier row cannot satisfy
        // the check below.
        engine::LogCapture log;
        get(url("/diag/echo"), out, c.options);
        ASSERT_TRUE(pollUntil([&] { return out.done(); })) << c.what;
        EXPECT_FALSE(out.outsidePoll) << c.what;
        if (c.failure) {
            ASSERT_TRUE(out.failure) << c.what;
            EXPECT_EQ(out.failure->kind, *c.failure) << c.what << ": " << out.failure->reason;
            EXPECT_EQ(out.failure->status, c.status) << c.what;
            EXPECT_FALSE(out.failure->reason.empty());
            EXPECT_TRUE(log.contains("[HttpClient] GET " + url("/diag/echo") + " failed: ")) << c.what;
        } else {
            ASSERT_TRUE(out.response) << c.what << ": " << (out.failure ? out.failure->reason : "");
            EXPECT_EQ(out.response->status, c.status) << c.what;
            EXPECT_EQ(out.response->body.size(), c.bodySize) << c.what;
        }
    }
}

TEST_F(HttpClientTest, NoServerIsAConnectionFailure) {
    // Starting a server and stopping it again yields an address with a real port on which nothing
    // listens any more. The address is taken while the server still runs.
    refserver::RefServer gone;
    ASSERT_TRUE(gone.start());
    const std::string address = gone.baseUrl() + "/diag/echo";
    gone.stop();
    Outcome out;
    get(address, out);
    ASSERT_TRUE(pollUntil([&] { return out.done(); }));
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind, HttpFailureKind::Connection) << out.failure->reason;
}

// The client is given a library name that cannot be loaded, while a working server is running, so
// the failures can only come from the absent library. When libcurl is linked in, this situation
// cannot arise and the test is skipped.
TEST(HttpClientLibraryTest, WithoutLibcurlRequestsFailAsOfflineWithOneLogLine) {
    if (engine::CurlApi::kLinkedIn) GTEST_SKIP() << "libcurl is linked into this build";
    refserver::RefServer server;
    ASSERT_TRUE(server.start());
    engine::LogCapture log;
    HttpClient client({"libnimbleton-no-such-curl.so.9"});
    std::vector<HttpFailure> failures;
    for (const char* path : {"/diag/echo?a=1", "/diag/echo?a=2"})
        client.get(
            server.baseUrl() + path, [](const HttpResponse&) { ADD_FAILURE() << "answered without libcurl"; },
            [&](const HttpFailure& f) { failures.push_back(f); });
    // There is no fixture here, so the test polls by itself until both failures are in or five
    // seconds have passed.
    auto end = std::chrono::steady_clock::now() + 5s;
    while (failures.size() < 2 && std::chrono::steady_clock::now() < end) {
        client.poll();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& f : failures) {
        EXPECT_EQ(f.kind, HttpFailureKind::Connection);
        EXPECT_EQ(f.reason, "no connection: the HTTP library is not installed");
    }
    EXPECT_EQ(client.pendingCount(), 0u);
    const std::string text = log.text();
    const std::string line =
        "[HttpClient] libcurl could not be loaded (none of libnimbleton-no-such-curl.so.9 could be "
        "loaded): requests fail as they do offline\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // Two requests failed, yet the first and last match are the same: the cause is logged once for
    // the client, not once per request.
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said more than once:\n" << text;
}

TEST_F(HttpClientTest, AnAddressThatCannotBeUsedFailsFromPollNotFromTheCall) {
    // Two schemes other than http and https, and an http address with no host.
    for (const char* address : {"ftp://127.0.0.1/x", "file:///etc/passwd", "http://"}) {
        Outcome out;
        get(address, out);
        // Even an address that can be judged at once is not reported during the call, so a caller
        // can store the returned request before any handler runs.
        EXPECT_FALSE(out.done()) << address;
        ASSERT_TRUE(pollUntil([&] { return out.done(); })) << address;
        ASSERT_TRUE(out.failure) << address;
        EXPECT_EQ(out.failure->kind, HttpFailureKind::BadAddress) << address << ": " << out.failure->reason;
        EXPECT_FALSE(out.outsidePoll);
    }
}

TEST_F(HttpClientTest, PostSendsTheFieldsInOrderAndLogsOnlyTheirNames) {
    // The values hold the characters that form encoding itself uses (& = + %), a space and text
    // beyond ASCII. They match on the server only if each was escaped on the way out, and the
    // comparison covers the order too.
    const engine::HttpFormFields fields = {
        {"key", "5f1c0a9e3b7d4e21"},
        {"udid", "device id 42"},
        {"text", "a&b=c+d%e"},
        {"name", "Zoë 你好"},
        {"empty", ""},
    };
    // Debug lines are switched on so that the search for leaked values is made with the log at its
    // fullest.
    engine::setDebugLogEnabled(true);
    engine::LogCapture log;
    Outcome out;
    client.post(
        url("/diag/echo"), fields, [&](const HttpResponse& r) { note(out).response = r; },
        [&](const HttpFailure& f) { note(out).failure = f; });
    ASSERT_TRUE(pollUntil([&] { return out.done(); }));
    engine::setDebugLogEnabled(false);
    ASSERT_TRUE(out.response);
    auto got = server.requests("diag/echo");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].form, fields);
    EXPECT_TRUE(log.contains("key, udid, text, name, empty"));
    for (const auto& [name, value] : fields) {
        // The empty value is skipped because every text contains an empty string.
        if (!value.empty()) {
            EXPECT_FALSE(log.contains(value)) << "the log holds the value of " << name;
        }
    }
}

// The space, the apostrophe and the ô go into the address as they are. The server must decode
// exactly the same text, so the client has to make the address sendable without changing its
// meaning.
TEST_F(HttpClientTest, ValuesPutIntoAnAddressUnescapedStillArrive) {
    Outcome out;
    get(url("/diag/echo?str_country=Côte d'Ivoire&int_agree=1"), out);
    ASSERT_TRUE(pollUntil([&] { return out.done(); }));
    ASSERT_TRUE(out.response) << out.failure->reason;
    auto got = server.requests("diag/echo");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pairs, (refserver::Pairs{{"str_country", "Côte d'Ivoire"}, {"int_agree", "1"}}));
}

// Three requests are in flight: one gets cancelled, one loses its owner, and one keeps its owner
// as the control that must still be told.
TEST_F(HttpClientTest, CancelledRequestsAndGoneOwnersStayQuiet) {
    server.setFault("diag/echo", refserver::Fault::delay(150));
    Outcome cancelled, orphaned, owned;
    auto request = get(url("/diag/echo?c"), cancelled);
    auto owner = std::make_shared<int>(1);
    get(url("/diag/echo?o"), orphaned, engine::HttpRequestOptions().ownedBy(owner));
    auto keeper = std::make_shared<int>(2);
    get(url("/diag/echo?k"), owned, engine::HttpRequestOptions().ownedBy(keeper));
    // Waits until the server has all three, so the cancel and the lost owner strike requests
    // already sent, whose answers are held back for 150 ms.
    ASSERT_TRUE(pollUntil([&] { return server.requests("diag/echo").size() == 3; }));
    request->cancel();
    owner.reset();
    EXPECT_EQ(request->state(), HttpRequest::State::Cancelled);

    ASSERT_TRUE(pollUntil([&] { return owned.done(); }));
    // 60 rounds of 5 ms are at least 300 ms, twice the server's delay, so a late notice for either
    // silenced request would show up.
    for (int i = 0; i < 60; ++i) {
        poll();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(cancelled.notices, 0);
    EXPECT_EQ(orphaned.notices, 0);
    EXPECT_EQ(client.pendingCount(), 0u);
}

// The server holds its answers back until all requests are in, so that they end in one poll and the
// handlers run one after the other inside it.
class HttpClientReentrancyTest : public HttpClientTest {
protected:
    // Polls only until the server has received every request. It then waits without polling, so
    // the finished answers pile up for the next poll, and the last 20 ms let the bytes cross the
    // loopback. The ASSERTs here end this helper, not the test that called it.
    void sendAndLetAllAnswersArrive(std::size_t count) {
        ASSERT_TRUE(pollUntil([&] { return server.requests("diag/echo").size() >= count; }));
        ASSERT_TRUE(server.waitForAnswers("diag/echo", count, 5000ms));
        std::this_thread::sleep_for(20ms);
    }
};

TEST_F(HttpClientReentrancyTest, AHandlerMayStartAndCancelRequestsAndPollingInsideIsIgnored) {
    server.setFault("diag/echo", refserver::Fault::delay(50));
    Outcome first, second, chained, victim;
    // Empty when the first handler is set up and filled a few lines later. That is early enough,
    // since no handler can run before the first poll.
    std::shared_ptr<HttpRequest> victimRequest;
    int nested = 0;
    client.get(
        url("/diag/echo?1"),
        [&](const HttpResponse& r) {
            note(first).response = r;
            victimRequest->cancel();
            // The difference between the two sums shows whether the inner poll delivered anything;
            // it must stay 0.
            int before = second.notices + victim.notices;
            client.poll();  // ignored: notices never nest
            nested += second.notices + victim.notices - before;
            get(url("/diag/echo?chained"), chained);
        },
        nullptr);
    victimRequest = get(url("/diag/echo?2"), victim);
    get(url("/diag/echo?3"), second);
    sendAndLetAllAnswersArrive(3);
    ASSERT_TRUE(pollUntil([&] { return first.done() && second.done() && chained.done(); }));
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(chained.response);
    EXPECT_FALSE(chained.outsidePoll);
    // The victim either was told before the first handler ran, or was cancelled by it and never told.
    EXPECT_EQ(victim.notices == 0, victimRequest->state() == HttpRequest::State::Cancelled);
    EXPECT_LE(victim.notices, 1);
}

// Each handler cancels the other request, so whichever runs first must silence the second,
// although that one's answer has already arrived. The order is open, hence the check on the sum: 1
// + 0 or 0 + 1.
TEST_F(HttpClientReentrancyTest, ACancelInsideAHandlerSilencesARequestThatEndedInTheSamePoll) {
    server.setFault("diag/echo", refserver::Fault::delay(50));
    int a = 0, b = 0;
    std::shared_ptr<HttpRequest> ra, rb;
    ra = client.get(
        url("/diag/echo?a"),
        [&](const HttpResponse&) {
            ++a;
            rb->cancel();
        },
        nullptr);
    rb = client.get(
        url("/diag/echo?b"),
        [&](const HttpResponse&) {
            ++b;
            ra->cancel();
        },
        nullptr);
    sendAndLetAllAnswersArrive(2);
    poll();
    // More polls, in case the cancelled notice was merely put off to a later round.
    for (int i = 0; i < 20; ++i) poll();
    EXPECT_EQ(a + b, 1);
}

TEST_F(HttpClientTest, AThrowingHandlerDoesNotSilenceTheOthers) {
    engine::LogCapture log;
    int later = 0;
    client.get(
        url("/diag/echo?t"), [](const HttpResponse&) { throw std::runtime_error("handler bug"); }, nullptr);
    client.get(
        url("/diag/echo?u"), [&](const HttpResponse&) { ++later; }, nullptr);
    // With a limit of 0 ms, waitForAnswers only asks whether both answers are out. Waiting for
    // later alone could stop before the throwing request was answered.
    ASSERT_TRUE(pollUntil([&] { return server.waitForAnswers("diag/echo", 2, 0ms) && later == 1; }));
    // Gives the throwing handler its turn if the other one ran first, and shows that neither
    // poll() nor the count is upset by it.
    for (int i = 0; i < 5; ++i) poll();
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(log.contains("threw: handler bug"));
}

TEST(HttpClientTlsTest, AnUntrustedCertificateIsRefused) {
    refserver::Options options;
    options.tls = true;
    refserver::RefServer secure(options);
    ASSERT_TRUE(secure.start());
    // rfind with position 0 is a test for a prefix. It makes sure that the server really speaks
    // TLS, so the failure below cannot come from a plain connection.
    ASSERT_EQ(secure.baseUrl().rfind("https://", 0), 0u);
    HttpClient client;
    std::optional<HttpFailure> failure;
    bool completed = false;
    client.get(
        secure.baseUrl() + "/diag/echo", [&](const HttpResponse&) { completed = true; },
        [&](const HttpFailure& f) { failure = f; });
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!failure && !completed && std::chrono::steady_clock::now() < end) {
        client.poll();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(completed) << "a self-signed certificate was accepted";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HttpFailureKind::Tls) << failure->reason;
    // The certificate is checked during the handshake, before the request is written, so the
    // server must have recorded nothing.
    EXPECT_TRUE(secure.requests().empty()) << "the request went out over the untrusted connection";
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsItsRequests) {
    // Two seconds is far longer than the local client lives, so its request is still open when the
    // client is destroyed.
    server.setFault("diag/echo", refserver::Fault::delay(2000));
    std::shared_ptr<HttpRequest> request;
    int notices = 0;
    {
        HttpClient local;
        request = local.get(
            url("/diag/echo"), [&](const HttpResponse&) { ++notices; },
            [&](const HttpFailure&) { ++notices; });
        local.poll();
    }
    // The shared handle outlives its client. It must show the cancelled state, and another cancel
    // on it must do no harm.
    EXPECT_EQ(request->state(), HttpRequest::State::Cancelled);
    request->cancel();
    EXPECT_EQ(notices, 0);
}

TEST(NetworkWatcherTest, AChangedInterfaceListNotifiesFromPoll) {
    HttpClient client;
    std::string interfaces = "eth0 up running inet 10.0.0.2\n";
    // The source reads the local string by reference, so assigning to interfaces is all it takes
    // to simulate a change of network.
    client.network().setSnapshotSource([&] { return interfaces; });
    client.network().setInterval(3);
    int plain = 0, owned = 0, selfRemoving = 0;
    auto owner = std::make_shared<int>(0);
    client.network().addListener([&] { ++plain; });
    client.network().addListener([&] { ++owned; }, owner);
    // Declared ahead of the lambda, which reads it by reference when it runs; by then addListener
    // has returned and the id is set.
    engine::NetworkWatcher::ListenerId self = 0;
    self = client.network().addListener([&] {
        ++selfRemoving;
        client.network().removeListener(self);
    });

    // Nine polls are several rounds at an interval of 3, yet no listener is told while the list
    // stays the same.
    for (int i = 0; i < 9; ++i) client.poll();
    EXPECT_EQ(plain, 0) << "the first snapshot is the baseline";

    interfaces = "wlan0 up running inet 192.168.1.7\n";
    // Three polls, one full interval, are enough for the new list to be noticed. Each listener
    // hears of it once, including the one that removes itself during the call.
    for (int i = 0; i < 3; ++i) client.poll();
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(selfRemoving, 1);

    // From here on the owned listener must stay quiet, as its owner is gone.
    owner.reset();
    interfaces = "";
    // An empty list is a change as well. Six polls look at it more than once, but plain goes up by
    // just one, from 1 to 2.
    for (int i = 0; i < 6; ++i) client.poll();
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(selfRemoving, 1);
    // Only the plain listener is left: one removed itself and the other went with its owner.
    EXPECT_EQ(client.network().listenerCount(), 1u);
}

// Reads the real interfaces of the machine, which must include an active lo. If two readings in a
// row differed, through a changing order for instance, the watcher would report changes that never
// took place.
TEST(NetworkWatcherTest, TheHostListIsStableWhileNothingChanges) {
    const std::string first = engine::NetworkWatcher::hostInterfaces();
    EXPECT_NE(first.find("lo up"), std::string::npos) << first;
    EXPECT_EQ(engine::NetworkWatcher::hostInterfaces(), first);
}

}  // namespace
