/*
 * Holds the state shared by the server's routes and decides how a request is answered. serve()
 * records the request, tags the response with its route, and then either runs the route's own
 * producer or sends the fault set for it. One mutex guards the records, answers, faults, patches
 * and stop flag, and one condition variable wakes both the callers counting requests or answers
 * and the delayed responses. Route names may have the form "family:detail", and a fault or a count
 * can be addressed to the whole family.
 */
#include "tools/refserver/ServerState.h"

#include <algorithm>

namespace refserver {
namespace {

// The -1 for a character that is not a hex digit lets decode() keep a malformed escape as plain
// text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Without a colon find() gives npos and substr() keeps the whole name, so "a:b" and "a" both give
// "a".
std::string family(const std::string& route) { return route.substr(0, route.find(':')); }

// Bytes that no script, page or JSON reader takes for its own: NULs, invalid UTF-8 and stray braces.
std::string garbage() {
    std::string out;
    // The fixed seed makes the bytes the same on each call; it must not be zero, because these
    // xor-shift steps would then yield only zeros.
    unsigned x = 2463534242u;
    for (int i = 0; i < 512; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += static_cast<char>(x & 0xFF);
    }
    // The first three bytes are forced, so the bad UTF-8, the NUL and the brace are there whatever
    // the generator gives.
    out[0] = '\xFF';
    out[1] = '\0';
    out[2] = '{';
    return out;
}

}  // namespace

// Works in a single pass, so decoded text is not decoded again: "%2541" gives "%41".
std::string ServerState::decode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text. A cut-off "%4" at the end and a malformed "%zz"
        // are kept literally.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // Only a literal plus reaches this line; an escaped "%2B" was added above and stays a plus
        // even in form data.
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

Pairs ServerState::splitPairs(const std::string& text, bool plusIsSpace) {
    Pairs out;
    std::size_t start = 0;
    // A trailing "&" leaves start equal to the size, which gives one last empty piece. For
    // "a=1&&b" the pieces are "a=1", "" and "b", and the result is (a, 1) and (b, "").
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            // The split is at the first "=" and comes before decoding, so "a=b=c" has the value
            // "b=c" and an escaped "%3D" or "%26" cannot split a pair.
            std::size_t eq = piece.find('=');
            if (eq == std::string::npos) {
                out.emplace_back(decode(piece, plusIsSpace), "");
            } else {
                out.emplace_back(decode(piece.substr(0, eq), plusIsSpace),
                                 decode(piece.substr(eq + 1), plusIsSpace));
            }
        }
        start = end + 1;
    }
    return out;
}

// Asking for "x" matches a recorded "x:1", but asking for "x:1" matches only that exact route.
bool ServerState::routeMatches(const std::string& recorded, const std::string& asked) {
    return recorded == asked || (asked.find(':') == std::string::npos && family(recorded) == asked);
}

void ServerState::record(const std::string& route, const httplib::Request& req) {
    RecordedRequest r;
    r.route = route;
    r.method = req.method;
    r.path = req.path;
    std::size_t q = req.target.find('?');
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    // A plus stays a plus in the query pairs, while the form pairs below turn it into a space.
    r.pairs = splitPairs(r.query, false);
    r.body = req.body;
    // Testing only the start of the header lets a charset parameter follow the media type.
    if (req.method == "POST" &&
        req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        r.form = splitPairs(req.body, true);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        records_.push_back(std::move(r));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex without blocking on
    // this thread.
    changed_.notify_all();
}

void ServerState::serve(const std::string& route, const httplib::Request& req, httplib::Response& res,
                        const std::function<void(httplib::Response&)>& produce) {
    // Recording comes before the fault, so a request that is then delayed, failed or dropped still
    // counts for waitFor().
    record(route, req);
    res.set_header(kRouteHeader, route);
    // This is a copy, so changing or clearing the fault during the delay does not affect this
    // response.
    std::optional<Fault> fault = faultFor(route);
    if (fault && fault->delayMs > 0) {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait releases the mutex, so other requests go on meanwhile. The predicate looks only
        // at stopping_, so the notifications from record() and answered() do not cut the delay
        // short.
        changed_.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [this] { return stopping_; });
        if (stopping_) {
            res.status = 503;
            res.set_content("stopping", "text/plain");
            return;
        }
    }
    // A fault of kind None with a delay ends here as a late but normal answer.
    switch (fault ? fault->kind : FaultKind::None) {
        case FaultKind::None:
            produce(res);
            return;
        case FaultKind::Fail500:
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        case FaultKind::Empty:
            res.status = 200;
            res.set_content("", "text/plain");
            return;
        case FaultKind::Garbage:
            res.status = 200;
            res.set_content(garbage(), "text/plain");
            return;
        case FaultKind::Drop:
            // The provider's false return makes the server close the connection after the headers and
            // a part of the promised body.
            res.status = 200;
            // Only 14 of the promised 4096 bytes are written, so the client sees a truncated body
            // and not a short valid one.
            res.set_content_provider(4096, "text/plain",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) sink.write("partial answer", 14);
                                         return false;
                                     });
            return;
        case FaultKind::Oversized: {
            res.status = 200;
            const std::size_t total = fault->oversizedBytes;
            // The providers run after serve() has returned, so the chunk is static and outlives
            // the call.
            static const std::string chunk(64 * 1024, 'x');
            if (!fault->chunked) {
                res.set_content_provider(total, "text/plain",
                                         [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                             // length is what remains of the declared total, so
                                             // the minimum trims the last write to fit.
                                             return sink.write(chunk.data(), std::min(length, chunk.size()));
                                         });
                return;
            }
            // A chunked provider is given no remaining length, so the bytes sent are counted here.
            // The shared pointer keeps the count alive between calls and after this function
            // returns.
            auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider("text/plain",
                                             [total, sent](std::size_t, httplib::DataSink& sink) {
                                                 if (*sent >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // A total of 100000 goes out as 65536 and then 34464
                                                 // bytes, and the next call ends the body.
                                                 std::size_t n = std::min(total - *sent, chunk.size());
                                                 *sent += n;
                                                 return sink.write(chunk.data(), n);
                                             });
            return;
        }
    }
}

void ServerState::setFault(const std::string& route, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex);
    faults_[route] = fault;
}

void ServerState::clearFault(const std::string& route) {
    std::lock_guard<std::mutex> lock(mutex);
    faults_.erase(route);
}

void ServerState::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex);
    faults_.clear();
}

// The exact route wins over its family, so a fault of kind None on "x:1" exempts it from a fault
// set on "x".
std::optional<Fault> ServerState::faultFor(const std::string& route) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = faults_.find(route); it != faults_.end()) return it->second;
    if (auto it = faults_.find(family(route)); it != faults_.end()) return it->second;
    return std::nullopt;
}

void ServerState::setPatch(const std::string& route, std::optional<nlohmann::json> patch) {
    std::lock_guard<std::mutex> lock(mutex);
    if (patch) {
        patches_[route] = std::move(*patch);
    } else {
        patches_.erase(route);
    }
}

// Unlike faults, patches are looked up by the exact name only, with no fallback to the family.
std::optional<nlohmann::json> ServerState::patchFor(const std::string& route) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = patches_.find(route); it != patches_.end()) return it->second;
    return std::nullopt;
}

// A null route returns the whole list. The result is a copy in recorded order, so the caller can
// read it without the lock.
std::vector<RecordedRequest> ServerState::requests(const std::string* route) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (!route) return records_;
    std::vector<RecordedRequest> out;
    std::copy_if(records_.begin(), records_.end(), std::back_inserter(out),
                 [&](const RecordedRequest& r) { return routeMatches(r.route, *route); });
    return out;
}

// Both counts restart together, while faults and patches stay in force.
void ServerState::clearRecords() {
    std::lock_guard<std::mutex> lock(mutex);
    records_.clear();
    answered_.clear();
}

void ServerState::answered(const std::string& route) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        answered_.push_back(route);
    }
    changed_.notify_all();
}

// Counts from the last clearRecords(), so answers given before the call are included and a count
// of zero succeeds at once. False means the timeout passed first.
bool ServerState::waitForAnswers(const std::string& route, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(
                   std::count_if(answered_.begin(), answered_.end(),
                                 [&](const std::string& r) { return routeMatches(r, route); })) >= count;
    });
}

// Counts requests as they arrive, so the response may still be under way on return. Stopping does
// not end this wait early, since the predicate ignores the flag.
bool ServerState::waitFor(const std::string& route, std::size_t count,
                          std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(
                   records_.begin(), records_.end(),
                   [&](const RecordedRequest& r) { return routeMatches(r.route, route); })) >= count;
    });
}

void ServerState::beginStop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the lock, so a delayed response cannot test the flag, miss the
        // notification and sleep for its full time.
        stopping_ = true;
    }
    changed_.notify_all();
}

// Until this is called, a route with a delay fault answers 503 at once.
void ServerState::resetStop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopping_ = false;
}

std::string regexEscape(const std::string& text) {
    // The backslash is in the set too, so one in the text stays literal: "a.b" becomes "a\.b".
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace refserver
