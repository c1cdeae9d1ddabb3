#pragma once
// HTTP for the app's one thread: requests run on libcurl's multi interface and advance only in poll(),
// which the frame loop calls once per frame; nothing blocks. libcurl is loaded on a thread of its own
// from the second poll on (after the first frame); requests made before it is there wait for it in
// poll(). Without it, requests fail as they do offline. Every notice (completion or failure) is
// delivered from poll(), never from the call that starts a request.
// Certificates are always checked; only http and https addresses are followed, and plain http only to
// loopback (AddressPolicy), for the first request and every redirect alike.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/net/NetworkWatcher.h"
#include "engine/net/UrlEncoding.h"

namespace engine {

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    static constexpr std::size_t kDefaultMaxBytes = 4u * 1024u * 1024u;

    HttpClient();
    // With libcurl looked for under these names (the default: CurlApi::defaultNames()).
    explicit HttpClient(std::vector<std::string> libraryNames);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET with a text answer. Statuses of 400 and more arrive as failures.
    std::shared_ptr<HttpRequest> get(const std::string& url, HttpCompletion onComplete,
                                     HttpFailureHandler onFailure, HttpRequestOptions options = {});
    // POST of URL-encoded form fields, in the given order. Log lines name the fields, never their values.
    std::shared_ptr<HttpRequest> post(const std::string& url, const HttpFormFields& fields,
                                      HttpCompletion onComplete, HttpFailureHandler onFailure,
                                      HttpRequestOptions options = {});

    // Advances the transfers and delivers the notices of those that ended, then the network notice.
    // A handler may start or cancel requests; a poll() from inside a handler does nothing.
    void poll();

    std::size_t pendingCount() const;
    void cancelAll();

    void setDefaultTimeout(std::chrono::milliseconds timeout);
    void setDefaultMaxBytes(std::size_t bytes);
    std::chrono::milliseconds defaultTimeout() const;
    std::size_t defaultMaxBytes() const;

    // The network-configuration notice, checked from poll().
    NetworkWatcher& network();

private:
    std::shared_ptr<detail::HttpEngine> engine_;
};

}  // namespace engine
