#pragma once
// The reference server: a stand-in for the maker's consent server and its promotion server on
// the loopback interface, for development runs and tests. Requests are served on background threads and
// recorded, so a test can read what arrived; fault modes per route let tests see how the app copes with a
// slow, failing, breaking or oversized answer.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace refserver {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    // The route that served it, such as "consent.php:script", "consent.php:report", "privacy.mobile.html",
    // "cookie.privacy.php", "index.php:getAuth/index" (promotion routes by their r value), "images/uploads"
    // or "diag/echo"; empty when no route matched (answered 404).
    std::string route;
    std::string method;
    std::string path;   // without the query
    std::string query;  // as sent, without the "?"
    Pairs pairs;        // the query's name=value pairs in order, percent-decoded; empty pieces skipped
    Pairs form;         // the fields of a URL-encoded POST body in order, decoded
    std::string body;
};

enum class FaultKind {
    None,       // answer normally (after the delay, if any)
    Fail500,    // status 500
    Drop,       // send the headers and part of the body, then close the connection
    Empty,      // status 200 with an empty body
    Garbage,    // status 200 with bytes that are neither text, script nor JSON
    Oversized,  // status 200 with `oversizedBytes` bytes, its length announced unless `chunked`
};

struct Fault {
    int delayMs = 0;
    FaultKind kind = FaultKind::None;
    std::size_t oversizedBytes = 5u * 1024u * 1024u;
    bool chunked = false;

    static Fault delay(int ms) { return Fault{ms, FaultKind::None}; }
    static Fault of(FaultKind kind) { return Fault{0, kind}; }
    static Fault oversized(std::size_t bytes, bool chunked = false) {
        return Fault{0, FaultKind::Oversized, bytes, chunked};
    }
};

struct Options {
    int port = 0;  // 0: any free port
    std::string consentBase = "/consent/";
    std::filesystem::path dataDir;  // empty: the data folder beside the server's sources
    bool logRequests = false;       // one line per request on standard output
    // Serve https with a throwaway self-signed certificate, for tests of the client's certificate checks.
    bool tls = false;
};

class RefServer {
public:
    explicit RefServer(Options options = {});
    ~RefServer();
    RefServer(const RefServer&) = delete;
    RefServer& operator=(const RefServer&) = delete;

    // Binds 127.0.0.1 and serves on a background thread; false when the port cannot be bound.
    bool start();
    // Ends delayed answers at once, then stops serving. Records are kept.
    void stop();
    bool running() const;

    int port() const;
    std::string baseUrl() const;     // "http://127.0.0.1:PORT" ("https://" with tls)
    std::string consentUrl() const;  // baseUrl() + the consent base path

    // Faults by route name. A name without ":" also covers its sub-routes ("consent.php" covers
    // "consent.php:script" and "consent.php:report"); the more exact name wins.
    void setFault(const std::string& route, Fault fault);
    void clearFault(const std::string& route);
    void clearFaults();

    // Overrides "ans" of the notice-bar answer; none returns to the data file's value.
    void setNoticeBarShown(std::optional<bool> shown);

    // A JSON object merged into every answer of a promotion route ("index.php:getAuth/index", ...), so a
    // test can shape an answer (banner_align, moreapps.total, success); "" removes it. False for a text
    // that is not a JSON object.
    bool setPromoPatch(const std::string& route, const std::string& jsonObject);
    // The promotion server's address: baseUrl(); requests go to "/index.php?r=".
    std::string promoUrl() const { return baseUrl(); }

    // Recorded requests, all or those of a route (matched as for faults), in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& route) const;
    // The pairs of each consent report, in arrival order.
    std::vector<Pairs> consentReports() const;
    void clearRecords();
    // Waits until `count` requests of the route were recorded; false on timeout.
    bool waitForRequests(const std::string& route, std::size_t count,
                         std::chrono::milliseconds timeout) const;
    // Waits until `count` answers of the route were written out whole; false on timeout.
    bool waitForAnswers(const std::string& route, std::size_t count, std::chrono::milliseconds timeout) const;

    static std::filesystem::path defaultDataDir();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace refserver
