/*
 * Runs an HTTP or HTTPS server on the loopback interface and hands its owner a thread-crossing
 * view of what it served. start() builds a fresh server, registers the routes, binds and then
 * listens on a thread of its own; stop() undoes this in a fixed order, after which start() may be
 * called again. Handlers and the calls of a test meet in one ServerState, which outlives each
 * server, so records, faults and patches carry over a restart. Most of the public calls simply
 * pass through to that state.
 */
#include "tools/refserver/RefServer.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include "tools/refserver/SelfSignedCert.h"
#include "tools/refserver/ServerState.h"

namespace refserver {

// The state is declared before the server so that it is destroyed after it: the handlers hold
// references to it.
struct RefServer::Impl {
    explicit Impl(Options o) : state(std::move(o)) {}

    ServerState state;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Log lines come from several worker threads; the lock keeps each print and its flush
    // together.
    std::mutex logMutex;
};

RefServer::RefServer(Options options) {
    if (options.dataDir.empty()) options.dataDir = defaultDataDir();
    // Gives the base a slash at both ends: "consent" becomes "/consent/" and "" becomes "/". The
    // leading one goes in first, so back() is never called on an empty string.
    if (options.consentBase.empty() || options.consentBase.front() != '/') options.consentBase.insert(0, "/");
    if (options.consentBase.back() != '/') options.consentBase += '/';
    impl_ = std::make_unique<Impl>(std::move(options));
}

// Destroying a std::thread that is still joinable would end the process, so the thread has to be
// joined first.
RefServer::~RefServer() { stop(); }

std::filesystem::path RefServer::defaultDataDir() {
#ifdef REFSERVER_DATA_DIR
    return REFSERVER_DATA_DIR;
#else
    // Relative to the working directory, so without the build's definition it is found only when
    // run from the root of the source tree.
    return "tools/refserver/data";
#endif
}

bool RefServer::start() {
    if (running()) return true;
    auto& st = impl_->state;
    // Takes back the beginStop() of an earlier stop(), before any request can arrive.
    st.resetStop();
    if (st.options.tls) {
        // A client that rejects the certificate closes mid-handshake; the server's TLS writes must then
        // fail with an error rather than end the process by SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        SelfSignedCert cert = SelfSignedCert::make();
        if (!cert.cert) return false;
        impl_->server = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get());
        if (!impl_->server->is_valid()) {
            impl_->server.reset();
            return false;
        }
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *impl_->server;
    // One request per connection: an idle kept-alive connection would hold a worker and slow stop().
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second server share a port in use
    // and take part of its requests.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The logger runs once an answer is written out; it counts answers per route for the tests.
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // The route's name travels in a response header, as the logger sees only the request and
        // the response. Counting comes before the logRequests test because waitForAnswers() needs
        // it with logging off too.
        impl_->state.answered(res.get_header_value(ServerState::kRouteHeader));
        if (!impl_->state.options.logRequests) return;
        std::lock_guard<std::mutex> lock(impl_->logMutex);
        std::printf("%s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
        std::fflush(stdout);
    });

    // The library takes the first registered pattern that matches, so the catch-all handlers below
    // must stay last.
    addConsentRoutes(server, st);
    addDiagnosticRoutes(server, st);
    addPromoRoutes(server, st);
    auto notFound = [&st](const httplib::Request& req, httplib::Response& res) {
        st.record("", req);
        res.status = 404;
        res.set_content("not found", "text/plain");
    };
    server.Get(".*", notFound);
    server.Post(".*", notFound);

    int port = st.options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        return false;
    }
    // Set before the listening thread starts, because answers build their links from it.
    st.port = port;
    impl_->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() right after start() must find the server running, or listen would never end.
    for (int i = 0; i < 2000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait above ends after about two seconds at the latest, so a server that never came up is
    // reported as false.
    return server.is_running();
}

void RefServer::stop() {
    if (!impl_->server) return;
    // Comes first so that answers still held by a delay end at once; otherwise the join would wait
    // for them. The server is freed only after the join, since its thread runs inside it.
    impl_->state.beginStop();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

bool RefServer::running() const { return impl_->server && impl_->server->is_running(); }
int RefServer::port() const { return impl_->state.port; }
std::string RefServer::baseUrl() const {
    return (impl_->state.options.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port());
}
std::string RefServer::consentUrl() const { return baseUrl() + impl_->state.options.consentBase; }

void RefServer::setFault(const std::string& route, Fault fault) { impl_->state.setFault(route, fault); }
void RefServer::clearFault(const std::string& route) { impl_->state.clearFault(route); }
void RefServer::clearFaults() { impl_->state.clearFaults(); }

void RefServer::setNoticeBarShown(std::optional<bool> shown) {
    // The same lock that the notice-bar answer takes on a server thread.
    std::lock_guard<std::mutex> lock(impl_->state.mutex);
    impl_->state.noticeBarShown = shown;
}

// A null route selects all records, including those of unmatched requests.
std::vector<RecordedRequest> RefServer::requests() const { return impl_->state.requests(nullptr); }
std::vector<RecordedRequest> RefServer::requests(const std::string& route) const {
    return impl_->state.requests(&route);
}

std::vector<Pairs> RefServer::consentReports() const {
    std::vector<Pairs> out;
    // requests() returns copies, so moving the pairs out leaves the stored records intact.
    for (auto& r : requests("consent.php:report")) out.push_back(std::move(r.pairs));
    return out;
}

bool RefServer::setPromoPatch(const std::string& route, const std::string& jsonObject) {
    if (jsonObject.empty()) {
        impl_->state.setPatch(route, std::nullopt);
        return true;
    }
    nlohmann::json patch = nlohmann::json::parse(jsonObject, nullptr, false);
    // A refused text leaves the route's earlier patch in force. "{}" is accepted and changes
    // nothing.
    if (!patch.is_object()) return false;
    impl_->state.setPatch(route, std::move(patch));
    return true;
}

void RefServer::clearRecords() { impl_->state.clearRecords(); }

// Counts answers already written out, whereas waitForRequests() counts arrivals and may return
// while the answer is still on its way.
bool RefServer::waitForAnswers(const std::string& route, std::size_t count,
                               std::chrono::milliseconds timeout) const {
    return impl_->state.waitForAnswers(route, count, timeout);
}

bool RefServer::waitForRequests(const std::string& route, std::size_t count,
                                std::chrono::milliseconds timeout) const {
    return impl_->state.waitFor(route, count, timeout);
}

}  // namespace refserver
