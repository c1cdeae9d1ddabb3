/*
 * Runs HTTP requests on libcurl's multi interface, driven by poll() and without blocking the
 * caller on the network. A started request waits in a map until the library is loaded, is then
 * attached to libcurl, and on finishing moves to a list of notices, from which poll() calls the
 * handlers. Failures found early take the same list, so handlers run only from poll(), never from
 * get() or post(). The client and its request handles are thin fronts over one shared engine,
 * which holds all the state and which handles refer to weakly.
 */
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/net/AddressPolicy.h"
#include "engine/net/CurlApi.h"

namespace engine {
namespace detail {

namespace {

// Tells a weak_ptr that was never given an owner from one whose owner has died. Both lock to null,
// but an expired pointer still has its control block and so orders differently from an empty one.
// Without this, a request whose owner is gone would look like one that had no owner.
bool isSet(const std::weak_ptr<void>& w) {
    return w.owner_before(std::weak_ptr<void>{}) || std::weak_ptr<void>{}.owner_before(w);
}

// The address policy's judgement of an address as libcurl itself reads it, where the request goes.
std::optional<std::string> curlRefusal(const CurlApi& api, const std::string& url) {
    // The cleanup function comes from the run-time table, so it is passed as the deleter; each
    // return below then frees the handle.
    std::unique_ptr<CURLU, decltype(api.curl_url_cleanup)> u(api.curl_url(), api.curl_url_cleanup);
    if (!u) return "refused: the address cannot be read";
    // Schemes libcurl does not support are still parsed here, so they reach the policy's judgement
    // instead of counting as unreadable.
    if (api.curl_url_set(u.get(), CURLUPART_URL, url.c_str(),
                         CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK)
        return "refused: the address cannot be read";
    std::string scheme, host;
    for (auto [part, into] : {std::pair{CURLUPART_SCHEME, &scheme}, std::pair{CURLUPART_HOST, &host}}) {
        char* value = nullptr;
        if (api.curl_url_get(u.get(), part, &value, 0) != CURLUE_OK || !value)
            return "refused: the address cannot be read";
        *into = value;
        // libcurl allocates the part it returns, so it is copied first and then given back with
        // libcurl's own free.
        api.curl_free(value);
    }
    return AddressPolicy::refusalOfParts(scheme, host);
}

}  // namespace

// The state behind HttpClient; HttpRequest handles reach it weakly, so a handle may outlive its client.
class HttpEngine {
public:
    // One request with everything libcurl points at while it runs: the error buffer, the post data
    // and the Transfer itself as callback argument. It lives on the heap and only its unique_ptr
    // is moved, so those addresses stay valid between the map and the notices.
    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        const CurlApi* api = nullptr;
        std::string target;  // the address as sent
        bool post = false;
        HttpCompletion onComplete;
        HttpFailureHandler onFailure;
        std::weak_ptr<void> owner;
        // Kept beside the pointer because an owner that has expired must silence the handlers,
        // while a request without an owner always gets its notice.
        bool hasOwner = false;
        std::chrono::milliseconds timeout{0};
        std::size_t maxBytes = 0;
        std::string body;
        std::string postData;
        bool overCap = false;
        std::string refused;  // why the address policy stopped the request before it was sent
        char error[CURL_ERROR_SIZE] = {};
    };

    // A finished request waiting for its notice.
    struct Notice {
        std::unique_ptr<Transfer> transfer;
        bool ok = false;
        HttpResponse response;
        HttpFailure failure;
    };

    explicit HttpEngine(std::vector<std::string> libraryNames) : libraryNames_(std::move(libraryNames)) {}

    ~HttpEngine() { shutdown(); }

    // Cancels what is unfinished or untold without calling a handler. Easy handles are removed
    // from the multi handle and cleaned up before the multi handle itself goes, as libcurl
    // requires. A second call, from the engine's destructor after the client's, finds empty lists
    // and a null multi handle and does nothing more.
    void shutdown() {
        closed_ = true;
        for (auto& [id, t] : active_) {
            t->request->state_ = HttpRequest::State::Cancelled;
            detach(*t);
        }
        active_.clear();
        for (auto& n : ready_) n.transfer->request->state_ = HttpRequest::State::Cancelled;
        ready_.clear();
        waiting_.clear();
        if (multi_) api_.curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }

    std::shared_ptr<HttpRequest> start(std::shared_ptr<HttpEngine> self, const std::string& method,
                                       const std::string& url, const std::string* postData,
                                       HttpCompletion onComplete, HttpFailureHandler onFailure,
                                       HttpRequestOptions options, const std::string& logDetail) {
        auto t = std::make_unique<Transfer>();
        std::uint64_t id = nextId_++;
        t->request = std::make_shared<HttpRequest>(self, id, method, url);
        t->onComplete = std::move(onComplete);
        t->onFailure = std::move(onFailure);
        t->hasOwner = isSet(options.owner);
        t->owner = std::move(options.owner);
        // A timeout or cap of zero or less means the client's default. The value is copied now, so
        // a later change of the default leaves this request as it is.
        t->timeout = options.timeout.count() > 0 ? options.timeout : timeout_;
        t->maxBytes = options.maxBytes > 0 ? options.maxBytes : maxBytes_;
        auto handle = t->request;
        debugLog("[HttpClient] " + method + " " + url + logDetail);

        // Values are often put into addresses unescaped; bytes that can never stand in one are encoded
        // so the address still parses, everything else goes as it is.
        std::string target = encodeUnsafeUrlBytes(url);
        if (auto why = AddressPolicy::refusal(target)) {
            // The failure is only queued: the caller has its handle, still pending, before the
            // failure handler runs in a later delivery. The request never enters active_ or
            // waiting_.
            queueFailure(std::move(t), HttpFailureKind::BadAddress, *why);
            return handle;
        }
        t->target = std::move(target);
        if (postData) {
            t->post = true;
            t->postData = *postData;
        }
        // Handed to libcurl in poll(), once it is loaded: a request made at start does not wait for it.
        waiting_.push_back(id);
        active_.emplace(id, std::move(t));
        return handle;
    }

    // Gives a waiting request to libcurl; false when it failed (its failure is queued).
    bool attach(std::unique_ptr<Transfer>& owned) {
        Transfer* t = owned.get();
        const std::string& target = t->target;
        t->api = &api_;
        if (!multi_ || !(t->easy = api_.curl_easy_init())) {
            queueFailure(std::move(owned), HttpFailureKind::Other,
                         "the HTTP library could not start a request");
            return false;
        }
        CURL* e = t->easy;
        // A local copy of the table's pointer. The function is variadic and converts nothing, so
        // numbers must be passed as exactly the type an option expects: hence the L suffixes and
        // the casts to long and curl_off_t.
        auto curl_easy_setopt = api_.curl_easy_setopt;
        curl_easy_setopt(e, CURLOPT_URL, target.c_str());
        // Lets finish() get back from an easy handle to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpEngine::onWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A secure request never follows a redirect to plain http.
        bool secure = target.size() >= 8 &&
                      std::equal(target.begin(), target.begin() + 8, "https://", [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == b;
                      });
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        // Each request of the chain, redirects included, is judged by the address policy before it is sent.
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpEngine::onPrereq);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, t);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t->timeout.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t->timeout.count()));
        // This stops an answer whose announced size is already too large; onWrite() counts the
        // bytes that really arrive, for answers that announce no size or unpack to more.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBytes));
        // Compressed answers are welcome; the size cap applies to the unpacked bytes.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (t->post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The explicit size keeps libcurl from measuring the body as a C string. libcurl does
            // not copy the body, so postData must stay unchanged until detach().
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postData.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postData.c_str());
        }
        if (api_.curl_multi_add_handle(multi_, e) != CURLM_OK) {
            queueFailure(std::move(owned), HttpFailureKind::Other, "the HTTP library refused the request");
            return false;
        }
        return true;
    }

    // True once libcurl is loaded and set up; a load that failed is said once, with one log line.
    bool libraryReady() {
        if (library_ == Library::Loading) {
            // Opened from the second poll on: the app polls once a frame, so the first frame is drawn
            // before the load maps its thirty-odd libraries (which slowed that frame by a third).
            if (!load_) {
                if (polls_ < 2) return false;
                // Behind the loads still going (the fonts', ICU's): no thread start waits for them.
                load_ = CurlApi::load(api_, std::move(libraryNames_), LibraryLoad::latest());
            }
            // Asking done() first keeps wait() from holding up the frame.
            if (!load_->done()) return false;
            if (load_->wait() && (multi_ = api_.curl_multi_init())) {
                library_ = Library::Ready;
            } else {
                // This state is final: no further load is tried, and later requests fail in
                // attachWaiting().
                library_ = Library::Missing;
                log("[HttpClient] libcurl could not be loaded (" +
                    (load_->failure().empty() ? std::string("its set-up failed") : load_->failure()) +
                    "): requests fail as they do offline");
            }
        }
        return library_ == Library::Ready;
    }

    // The requests made before libcurl was there.
    void attachWaiting() {
        if (waiting_.empty() || (library_ == Library::Loading && !libraryReady())) return;
        // The list holds ids and not pointers because cancel() erases a request from active_ but
        // leaves its id here. A request's timeout starts to count only once it is attached, so the
        // wait for the library is not part of it.
        std::vector<std::uint64_t> ids = std::move(waiting_);
        waiting_.clear();
        for (auto id : ids) {
            auto it = active_.find(id);
            if (it == active_.end()) continue;  // cancelled meanwhile
            if (library_ != Library::Ready) {
                // Taken out before the erase, which would otherwise destroy the Transfer that the
                // notice needs.
                std::unique_ptr<Transfer> t = std::move(it->second);
                active_.erase(it);
                queueFailure(std::move(t), HttpFailureKind::Connection,
                             "no connection: the HTTP library is not installed");
                continue;
            }
            if (!attach(it->second)) active_.erase(it);
        }
    }

    // One step of the engine: attach waiting requests, let libcurl move data, turn finished
    // transfers into notices, then call the handlers. Handlers run last, outside libcurl's
    // callbacks, so they may cancel or start requests freely. A request that fails to attach is
    // told in the same poll.
    void poll() {
        // A handler that polls again would deliver notices out of order inside another's handler.
        if (polling_ || closed_) return;
        polling_ = true;
        ++polls_;
        // Clears the flag on each way out, also when an exception leaves a handler; otherwise
        // later polls would return at once.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{polling_};

        attachWaiting();
        if (!active_.empty() && library_ == Library::Ready) {
            int running = 0;
            api_.curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = api_.curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // The message belongs to libcurl and is no longer valid once its handle is
                // removed, so the result is passed by value and `msg` is not touched after
                // finish().
                finish(msg->easy_handle, msg->data.result);
            }
        }
        deliver();
        // A handler may have destroyed the client, which closes the engine while this poll is
        // still running.
        if (!closed_) watcher_.tick();
    }

    // An unfinished transfer is dropped at once, together with its connection to libcurl; a
    // finished one is only marked.
    void cancel(std::uint64_t id) {
        auto it = active_.find(id);
        if (it != active_.end()) {
            it->second->request->state_ = HttpRequest::State::Cancelled;
            detach(*it->second);
            active_.erase(it);
            return;
        }
        // Finished but not yet told: the notice is dropped in deliver().
        for (auto& n : ready_) {
            if (n.transfer->request->id_ == id) n.transfer->request->state_ = HttpRequest::State::Cancelled;
        }
    }

    void cancelAll() {
        // The ids are gathered first because cancel() erases from active_, which would break a
        // loop over it.
        std::vector<std::uint64_t> ids;
        for (auto& [id, t] : active_) ids.push_back(id);
        for (auto& n : ready_) ids.push_back(n.transfer->request->id_);
        for (auto id : ids) cancel(id);
    }

    std::size_t pendingCount() const {
        std::size_t n = active_.size();
        // A notice cancelled before delivery stays in ready_ until the next poll, so only those
        // still pending are counted.
        for (const auto& r : ready_) n += r.transfer->request->pending() ? 1 : 0;
        return n;
    }

    std::chrono::milliseconds timeout_ = HttpClient::kDefaultTimeout;
    std::size_t maxBytes_ = HttpClient::kDefaultMaxBytes;
    NetworkWatcher watcher_;

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        // A body of exactly the cap is accepted: with a cap of 10 and 8 bytes held, 2 more pass
        // and 3 more end the transfer. The flag lets describe() tell this from other write errors.
        if (t->body.size() + n > t->maxBytes) {
            t->overCap = true;
            return 0;  // ends the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    // libcurl calls this once connected but before it sends the request, for redirects too. The
    // effective address is therefore the one of the current hop, and the peer's IP is known.
    static int onPrereq(void* user, char* primaryIp, char*, int, int) {
        auto* t = static_cast<Transfer*>(user);
        char* effective = nullptr;
        t->api->curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::string now = effective ? effective : "";
        std::optional<std::string> why = curlRefusal(*t->api, now);
        // A loopback name must also have led to a loopback address.
        if (!why && !AddressPolicy::kPlainHttpAllowed && AddressPolicy::isPlainHttp(now) && primaryIp &&
            !AddressPolicy::isLoopbackAddress(primaryIp)) {
            why = "refused: plain http to " + std::string(primaryIp) + ", an address other than loopback";
        }
        if (!why) return CURL_PREREQFUNC_OK;
        // Kept in the Transfer because libcurl itself reports only that a callback aborted;
        // describe() looks here first.
        t->refused = *why + " (at " + urlWithoutQuery(now).substr(0, 200) + ")";
        return CURL_PREREQFUNC_ABORT;
    }

    // Does nothing when there is no easy handle, so it can be called for requests never attached
    // and again for those already detached. The handle leaves the multi handle before it is
    // cleaned up.
    void detach(Transfer& t) {
        if (!t.easy) return;
        if (multi_) api_.curl_multi_remove_handle(multi_, t.easy);
        api_.curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    void queueFailure(std::unique_ptr<Transfer> t, HttpFailureKind kind, std::string reason) {
        detach(*t);
        Notice n;
        n.failure.kind = kind;
        n.failure.reason = std::move(reason);
        n.transfer = std::move(t);
        ready_.push_back(std::move(n));
    }

    void finish(CURL* easy, CURLcode code) {
        Transfer* raw = nullptr;
        api_.curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        if (!raw) return;
        auto it = active_.find(raw->request->id_);
        // Finding the id in active_ is what makes the Transfer ours to take; without an entry
        // there is nothing to report.
        if (it == active_.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        active_.erase(it);
        long status = 0;
        // The status must be read before detach() frees the easy handle.
        api_.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        Notice n;
        // libcurl counts any complete answer as success, so the status decides here: 204
        // completes, 404 goes to describe() with CURLE_OK.
        if (code == CURLE_OK && status < 400) {
            n.ok = true;
            n.response.status = static_cast<int>(status);
            n.response.body = std::move(t->body);
        } else {
            n.failure = describe(*t, code, static_cast<int>(status));
        }
        detach(*t);
        n.transfer = std::move(t);
        ready_.push_back(std::move(n));
    }

    // The order of the tests matters. A policy refusal and a passed cap both reach libcurl as
    // generic callback or write errors, so they are recognised by their own marks before the code
    // is looked at. CURLE_OK gets here only with a status of 400 or more.
    HttpFailure describe(Transfer& t, CURLcode code, int status) const {
        HttpFailure f;
        // libcurl does not fill the buffer for each error, so its general text for the code stands
        // in when the buffer is empty.
        std::string detail = t.error[0] ? std::string(t.error) : std::string(api_.curl_easy_strerror(code));
        if (!t.refused.empty()) {
            f.kind = HttpFailureKind::BadAddress;
            f.reason = t.refused;
            return f;
        }
        if (code == CURLE_OK) {
            f.kind = HttpFailureKind::HttpStatus;
            f.status = status;
            f.reason = "HTTP status " + std::to_string(status);
            f.body = std::move(t.body);
            return f;
        }
        if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
            f.kind = HttpFailureKind::TooLarge;
            f.reason = "the answer is larger than the cap of " + std::to_string(t.maxBytes) + " bytes";
            return f;
        }
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                f.kind = HttpFailureKind::Timeout;
                f.reason = "timed out after " + std::to_string(t.timeout.count()) + " ms";
                return f;
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                f.kind = HttpFailureKind::Connection;
                f.reason = "no connection: " + detail;
                return f;
            case CURLE_PARTIAL_FILE:
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_HTTP2:
            case CURLE_HTTP2_STREAM:
                f.kind = HttpFailureKind::Dropped;
                f.reason = "the connection dropped: " + detail;
                return f;
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_INVALIDCERTSTATUS:
                f.kind = HttpFailureKind::Tls;
                f.reason = "the secure connection failed: " + detail;
                return f;
            case CURLE_URL_MALFORMAT:
            case CURLE_UNSUPPORTED_PROTOCOL:
                f.kind = HttpFailureKind::BadAddress;
                f.reason = "the address cannot be used: " + detail;
                return f;
            default:
                f.kind = HttpFailureKind::Other;
                f.reason = detail;
                return f;
        }
    }

    void deliver() {
        // Handlers may start requests (which land in ready_ or active_ for a later poll) and cancel others
        // (which marks them, so they are skipped below); so the list is taken first and walked by value.
        std::vector<Notice> batch = std::move(ready_);
        ready_.clear();
        for (auto& n : batch) {
            // Checked before each notice, since the handler just called may have destroyed the
            // client; the rest of the batch is then dropped.
            if (closed_) return;
            Transfer& t = *n.transfer;
            if (t.request->state_ != HttpRequest::State::Pending) continue;
            // Set before the handler runs, so the handler sees the final state and a cancel() of
            // its own request has no effect.
            t.request->state_ = n.ok ? HttpRequest::State::Completed : HttpRequest::State::Failed;
            if (!n.ok) {
                log("[HttpClient] " + t.request->method() + " " + urlWithoutQuery(t.request->url()) +
                    " failed: " + n.failure.reason);
            }
            std::shared_ptr<void> guard;
            // The lock keeps the owner alive while its handler runs. If the owner is gone the
            // handler is skipped, though a failure has already been logged.
            if (t.hasOwner) {
                guard = t.owner.lock();
                if (!guard) continue;
            }
            // One handler's exception must not swallow the notices of the others in this batch.
            try {
                if (n.ok) {
                    if (t.onComplete) t.onComplete(n.response);
                } else if (t.onFailure) {
                    t.onFailure(n.failure);
                }
            } catch (const std::exception& e) {
                log("[HttpClient] the handler of " + t.request->method() + " " +
                    urlWithoutQuery(t.request->url()) + " threw: " + e.what());
            }
        }
    }

    enum class Library { Loading, Ready, Missing };
    CurlApi api_;
    // Declared after the table it fills: destroyed first, so its thread is joined before the table goes.
    std::unique_ptr<LibraryLoad> load_;
    std::vector<std::string> libraryNames_;
    std::uint64_t polls_ = 0;
    Library library_ = Library::Loading;
    CURLM* multi_ = nullptr;
    // Holds the waiting requests as well as those attached; an entry leaves when it finishes,
    // fails or is cancelled.
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> active_;
    std::vector<std::uint64_t> waiting_;  // requests not yet given to libcurl, in the order made
    std::vector<Notice> ready_;
    std::uint64_t nextId_ = 1;
    bool polling_ = false;
    bool closed_ = false;
};

}  // namespace detail

void HttpRequest::cancel() {
    if (state_ != State::Pending) return;
    if (auto engine = engine_.lock()) {
        engine->cancel(id_);
    }
    // Set here as well because the engine may be gone, or may have moved the notice into the batch
    // being delivered, where its own cancel() does not look. deliver() reads this state and skips
    // the request.
    state_ = State::Cancelled;
}

HttpClient::HttpClient() : HttpClient(CurlApi::defaultNames()) {}

HttpClient::HttpClient(std::vector<std::string> libraryNames)
    : engine_(std::make_shared<detail::HttpEngine>(std::move(libraryNames))) {}

// Shut down explicitly because a running poll() holds a second reference, so the engine may
// outlive this destructor and must already be closed.
HttpClient::~HttpClient() { engine_->shutdown(); }

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url, HttpCompletion onComplete,
                                             HttpFailureHandler onFailure, HttpRequestOptions options) {
    return engine_->start(engine_, "GET", url, nullptr, std::move(onComplete), std::move(onFailure),
                          std::move(options), "");
}

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, const HttpFormFields& fields,
                                              HttpCompletion onComplete, HttpFailureHandler onFailure,
                                              HttpRequestOptions options) {
    std::string names;
    // Only field names go to the log, never their values: fields "age" and "country" are logged as
    // "age, country".
    for (const auto& f : fields) names += (names.empty() ? "" : ", ") + f.first;
    std::string body = encodeForm(fields);
    // The body is passed by address and copied by start(), so the local string may end with this
    // call.
    return engine_->start(engine_, "POST", url, &body, std::move(onComplete), std::move(onFailure),
                          std::move(options), " fields: " + (names.empty() ? std::string("none") : names));
}

void HttpClient::poll() {
    // A handler may destroy this client; the engine stays alive until the poll is over.
    auto engine = engine_;
    CallbackScope scope;
    engine->poll();
}

std::size_t HttpClient::pendingCount() const { return engine_->pendingCount(); }
void HttpClient::cancelAll() { engine_->cancelAll(); }
void HttpClient::setDefaultTimeout(std::chrono::milliseconds timeout) { engine_->timeout_ = timeout; }
void HttpClient::setDefaultMaxBytes(std::size_t bytes) { engine_->maxBytes_ = bytes; }
std::chrono::milliseconds HttpClient::defaultTimeout() const { return engine_->timeout_; }
std::size_t HttpClient::defaultMaxBytes() const { return engine_->maxBytes_; }
NetworkWatcher& HttpClient::network() { return engine_->watcher_; }

}  // namespace engine
