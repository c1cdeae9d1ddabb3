#pragma once
// What the routes of every service share: the recorded requests, the fault modes and the wrapper that
// applies them. Each service adds its routes in its own file (ConsentRoutes.cpp, DiagnosticRoutes.cpp, ...).
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/refserver/RefServer.h"

namespace refserver {

class ServerState {
public:
    explicit ServerState(Options options) : options(std::move(options)) {}

    // Records the request under `route`, applies the route's fault, and otherwise lets `produce` answer.
    void serve(const std::string& route, const httplib::Request& req, httplib::Response& res,
               const std::function<void(httplib::Response&)>& produce);
    void record(const std::string& route, const httplib::Request& req);

    void setFault(const std::string& route, Fault fault);
    void clearFault(const std::string& route);
    void clearFaults();
    std::optional<Fault> faultFor(const std::string& route) const;

    // JSON merged into the answer of a route (promotion routes), or none.
    void setPatch(const std::string& route, std::optional<nlohmann::json> patch);
    std::optional<nlohmann::json> patchFor(const std::string& route) const;

    std::vector<RecordedRequest> requests(const std::string* route) const;
    void clearRecords();
    bool waitFor(const std::string& route, std::size_t count, std::chrono::milliseconds timeout) const;
    // Answers written out whole, counted from the server's logger, which runs after the write.
    void answered(const std::string& route);
    bool waitForAnswers(const std::string& route, std::size_t count, std::chrono::milliseconds timeout) const;

    // The response header that carries the route name from serve() to the logger.
    static constexpr const char* kRouteHeader = "X-Refserver-Route";

    // Wakes delayed answers so that stopping never waits for them.
    void beginStop();
    void resetStop();

    static bool routeMatches(const std::string& recorded, const std::string& asked);
    // Query or form pairs in order; empty pieces are skipped, a piece without "=" has an empty value.
    static Pairs splitPairs(const std::string& text, bool plusIsSpace);
    static std::string decode(const std::string& text, bool plusIsSpace);

    Options options;
    int port = 0;
    std::optional<bool> noticeBarShown;  // guarded by mutex

    mutable std::mutex mutex;

private:
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> records_;
    std::vector<std::string> answered_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, nlohmann::json> patches_;
    bool stopping_ = false;
};

// Escapes a literal path for use in a route pattern.
std::string regexEscape(const std::string& text);

// The services. Routes are added in this order; a catch-all for unknown paths comes last.
void addConsentRoutes(httplib::Server& server, ServerState& state);
void addDiagnosticRoutes(httplib::Server& server, ServerState& state);
void addPromoRoutes(httplib::Server& server, ServerState& state);

}  // namespace refserver
