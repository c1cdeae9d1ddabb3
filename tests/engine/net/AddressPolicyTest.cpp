// Plain http only to loopback: the policy's judgement of addresses, its start-up line, and the HTTP
// client refusing such requests and redirects before anything is sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/AddressPolicy.h"
#include "engine/net/HttpClient.h"
#include "tools/refserver/RefServer.h"

namespace {

using engine::AddressPolicy;
using engine::HttpClient;
using engine::HttpFailure;
using engine::HttpFailureKind;
using namespace std::chrono_literals;

// refusal gives a reason or nothing, so having a value is the verdict. Each address is judged
// first with plain http forbidden, against the table, and then with it allowed, where no refusal
// may come back.
TEST(AddressPolicyTest, PlainHttpOnlyToLoopback) {
    struct Case {
        const char* url;
        bool refused;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8765/consent/", false},
        {"http://localhost/consent.php", false},
        {"http://LocalHost:80/", false},
        {"http://127.3.2.1/", false},
        {"http://[::1]:8765/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"https://consent.example.org/consent/", false},
        {"HTTPS://promo.example.org/index.php?r=getAuth/index&key=1", false},
        {"http://consent.example.org/consent/", true},
        {"HTTP://consent.example.org/", true},
        {"http://10.0.0.2:8765/", true},
        {"http://[fe80::1%25eth0]/", true},
        {"http://127.0.0.1.nip.io/", true},
        {"http://evil.localhost/", true},
        {"http://127.0.0.1@evil.example/", true},
        {"http://127.0.0.1:80@evil.example/", true},
        {"consent.example.org/consent.php", true},  // libcurl would guess http
        {"localhost:8765/consent/", false},
        {"http:/127.0.0.1/", false},  // libcurl takes one to three slashes
        {"http://consent.example.org/?int_age=7&str_country=DE Côte", true},
    };
    for (const Case& c : cases) {
        auto why = AddressPolicy::refusal(c.url, false);
        EXPECT_EQ(why.has_value(), c.refused) << c.url << ": " << why.value_or("");
        if (c.refused) {
            EXPECT_NE(why->find("refused"), std::string::npos) << *why;
        }
        // The build setting for local testing lets any plain http address through.
        if (std::string(c.url).find('%') == std::string::npos) {
            // The one address with a percent sign, the IPv6 one with a zone, is left out of this
            // second pass.
            EXPECT_FALSE(AddressPolicy::refusal(c.url, true).has_value()) << c.url;
        }
    }
}

// Each address breaks the syntax in its own way: no host, two @ signs, a port above 65535, an
// unclosed bracket, a fourth slash, a second port, text after the bracket. The flag for plain http
// must make no difference, so both settings have to give the very same sentence.
TEST(AddressPolicyTest, AnAddressThatCannotBeReadIsRefusedEvenWherePlainHttpIsAllowed) {
    for (const char* url : {"http://", "http://a@b@127.0.0.1/", "http://127.0.0.1:99999/", "http://[::1/",
                            "http:////127.0.0.1/", "http://127.0.0.1:80:81/", "http://[::1]x/"}) {
        for (bool allowed : {false, true}) {
            EXPECT_EQ(AddressPolicy::refusal(url, allowed).value_or("(none)"),
                      "refused: the address cannot be read")
                << url;
        }
    }
}

// checkServer answers true and stays silent for a usable address, and answers false with one line
// for a refused one. The whole log is compared, so any further line fails the test. The expected
// text also shows that the query, here k=v, is cut off before the address is logged.
TEST(AddressPolicyTest, ARefusedServerSettingIsSaidOnceClearlyAtStart) {
    engine::LogCapture log;
    EXPECT_TRUE(AddressPolicy::checkServer("consent server", "http://127.0.0.1:8765/consent/", false));
    EXPECT_TRUE(AddressPolicy::checkServer("promotion server", "https://promo.example.org", false));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(
        AddressPolicy::checkServer("consent server", "http://consent.example.org/consent/?k=v", false));
    EXPECT_EQ(
        log.text(),
        "[AddressPolicy] the consent server address http://consent.example.org/consent/ is refused: plain "
        "http to consent.example.org, a host other than loopback; such a server must be reached over https; "
        "the game goes on offline\n");
}

// Answers every request with a redirect to `location` and counts them.
class RedirectServer {
public:
    // The port in addr stays zero, so the system picks a free one and getsockname reads it back
    // for url(). The thread starts last, when the socket is already listening, so a client may
    // connect at once and wait in the queue. If a step fails, port_ stays 0 and no thread runs,
    // which is why the destructor asks joinable() first.
    explicit RedirectServer(std::string location) : location_(std::move(location)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RedirectServer() {
        // The order matters: raise the flag, wait for the thread, then close the socket. Closing
        // first would leave serve() polling a descriptor that is gone or already belongs to
        // something else.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int served() const { return served_; }

private:
    // Handles one connection at a time on the server's own thread; stop_ and served_ are atomic
    // because the test's thread uses them too.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit brings an idle loop back to look at stop_, so the destructor does
            // not wait for another client.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            // A request may come in several pieces, so reading goes on until the blank line that
            // ends the headers. A closed or failed connection ends it early.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            // The zero length and the announced close tell the client that the answer is over and
            // that its next request needs a new connection.
            std::string answer = "HTTP/1.1 302 Found\r\nLocation: " + location_ +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and by
            // default end the whole test program.
            ssize_t sent = ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (sent > 0) ++served_;
            ::close(c);
        }
    }

    std::string location_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

class AddressPolicyClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    struct Outcome {
        bool completed = false;
        std::optional<HttpFailure> failure;
    };
    // Turns the callback interface into a blocking call by polling until either handler has run or
    // five seconds are over. After a timeout both fields are still unset, so a test that expects a
    // failure has to check that one is there before reading it.
    Outcome get(const std::string& url) {
        Outcome out;
        client.get(
            url, [&](const engine::HttpResponse&) { out.completed = true; },
            [&](const HttpFailure& f) { out.failure = f; });
        auto end = std::chrono::steady_clock::now() + 5s;
        while (!out.completed && !out.failure && std::chrono::steady_clock::now() < end) {
            client.poll();
            std::this_thread::sleep_for(2ms);
        }
        return out;
    }
    // A name libcurl itself sends to loopback: without the policy the request would reach the server.
    std::string plainToAName(const std::string& path) const {
        return "http://evil.localhost:" + std::to_string(server.port()) + path;
    }

    refserver::RefServer server;
    HttpClient client;
};

TEST_F(AddressPolicyClientTest, APlainHttpRequestToAnotherHostIsNeverSent) {
    std::string normal;  // the normal log; the debug log may name whole addresses
    // Keeps the normal lines apart from the debug ones, because the check on the query's values
    // below is meant for the normal log.
    engine::setLogSink([&](const std::string& line, bool debug) {
        if (!debug) normal += line + "\n";
    });
    Outcome out = get(plainToAName("/diag/echo?int_age=7&str_country=DE"));
    // The sink writes to a local string, so it is removed before the first ASSERT that could leave
    // the test.
    engine::setLogSink(nullptr);
    EXPECT_FALSE(out.completed);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind, HttpFailureKind::BadAddress) << out.failure->reason;
    EXPECT_NE(out.failure->reason.find("plain http"), std::string::npos) << out.failure->reason;
    EXPECT_NE(normal.find("a host other than loopback"), std::string::npos) << normal;
    EXPECT_EQ(normal.find("int_age=7"), std::string::npos) << "the query's values reached the log";
    // The address carries this server's port, so a request that did go out would be recorded here.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AddressPolicyClientTest, ARedirectToPlainHttpElsewhereIsRefusedAndOneOnLoopbackFollowed) {
    RedirectServer away(plainToAName("/diag/echo?str_country=DE"));
    Outcome out = get(away.url("/consent.php?int_age=7"));
    // The first address is on loopback and was answered once, so the refusal must have come from
    // the redirect's target and not from the address first asked for.
    EXPECT_EQ(away.served(), 1);
    EXPECT_FALSE(out.completed);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind, HttpFailureKind::BadAddress) << out.failure->reason;
    EXPECT_NE(out.failure->reason.find("evil.localhost"), std::string::npos) << out.failure->reason;
    EXPECT_TRUE(server.requests().empty()) << "the redirect was followed";

    // The counterpart: the same kind of redirect, but to a loopback address. The server has seen
    // no request so far, so the single one counted below is the one that followed the redirect.
    RedirectServer home(server.baseUrl() + "/diag/echo?next");
    Outcome followed = get(home.url("/start"));
    EXPECT_TRUE(followed.completed) << (followed.failure ? followed.failure->reason : "");
    EXPECT_EQ(server.requests("diag/echo").size(), 1u);
}

}  // namespace
