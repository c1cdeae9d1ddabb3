#pragma once
// What an HTTP request reports back, and the handle the caller keeps to follow or cancel it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Subscription.h"

namespace engine {

namespace detail {
class HttpEngine;
}

struct HttpResponse {
    int status = 0;
    std::string body;
};

enum class HttpFailureKind {
    HttpStatus,  // the server answered with a status of 400 or more
    Timeout,     // the request outlived its timeout
    Connection,  // no connection could be made (refused, unknown host)
    Dropped,     // the connection broke before the whole answer arrived
    TooLarge,    // the answer grew over the request's size cap
    Tls,         // the secure connection failed, a certificate check included
    BadAddress,  // the address is malformed or not http/https
    Other,
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::Other;
    int status = 0;      // the HTTP status for HttpStatus, else 0
    std::string reason;  // a text for log lines
    std::string body;    // the answer's body for HttpStatus
};

using HttpCompletion = std::function<void(const HttpResponse&)>;
using HttpFailureHandler = std::function<void(const HttpFailure&)>;

struct HttpRequestOptions {
    // When set, the notices go quiet once the owner is gone, and the owner is held alive while its handler
    // runs.
    std::weak_ptr<void> owner;
    std::chrono::milliseconds timeout{0};  // 0: the client's default
    std::size_t maxBytes = 0;              // 0: the client's default

    // For call sites: HttpRequestOptions().ownedBy(self).withTimeout(5s).
    HttpRequestOptions& ownedBy(std::weak_ptr<void> o) {
        owner = std::move(o);
        return *this;
    }
    HttpRequestOptions& withTimeout(std::chrono::milliseconds t) {
        timeout = t;
        return *this;
    }
    HttpRequestOptions& withMaxBytes(std::size_t bytes) {
        maxBytes = bytes;
        return *this;
    }
};

// The caller's handle. Dropping it does not stop the request; cancel() does, and no notice follows.
class HttpRequest {
public:
    enum class State { Pending, Completed, Failed, Cancelled };

    void cancel();
    // A handle that cancels the request (and so silences its notices) when dropped.
    static Subscription hold(const std::shared_ptr<HttpRequest>& request) {
        return Subscription([w = std::weak_ptr<HttpRequest>(request)] {
            if (auto r = w.lock()) r->cancel();
        });
    }
    bool pending() const { return state_ == State::Pending; }
    State state() const { return state_; }
    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }

    HttpRequest(std::weak_ptr<detail::HttpEngine> engine, std::uint64_t id, std::string method,
                std::string url)
        : engine_(std::move(engine)), id_(id), method_(std::move(method)), url_(std::move(url)) {}

private:
    friend class detail::HttpEngine;

    std::weak_ptr<detail::HttpEngine> engine_;
    std::uint64_t id_;
    std::string method_;
    std::string url_;
    State state_ = State::Pending;
};

}  // namespace engine
