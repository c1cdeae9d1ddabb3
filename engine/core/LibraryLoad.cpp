#include "engine/core/LibraryLoad.h"

#include <dlfcn.h>

#include "engine/core/Run.h"

namespace engine {

namespace {
// The load begun last, known while it lives (its token expires with it).
struct LatestLoad {
    LibraryLoad* load = nullptr;
    std::weak_ptr<const bool> alive;
};
}  // namespace

LibraryLoad* LibraryLoad::latest() {
    const LatestLoad& l = run().state<LatestLoad>();
    return !l.alive.expired() && l.load && !l.load->done() ? l.load : nullptr;
}

LibraryLoad::LibraryLoad(std::vector<std::string> names, Fill fill, LibraryLoad* after)
    : names_(std::move(names)), fill_(std::move(fill)) {
    run().state<LatestLoad>() = {this, alive_};
    // A load that follows another follows the thread that one runs on.
    LibraryLoad* host = after && !after->done() && after->host_ ? after->host_ : after;
    if (host) {
        std::lock_guard<std::mutex> lock(host->mutex_);
        if (!host->closed_) {
            host->next_.push_back(this);
            host_ = host;
            // Nothing follows on a thread this load does not have: a later load goes to the host's.
            closed_ = true;
            return;
        }
    }
    thread_ = std::thread([this] { serve(); });
}

LibraryLoad::LibraryLoad(Fill fill) : fill_(std::move(fill)) {
    ok_ = fill_(nullptr);
    if (!ok_) failure_ = "the linked library could not be set up";
    closed_ = true;
    done_.store(true, std::memory_order_release);
}

LibraryLoad::~LibraryLoad() {
    wait();
    if (thread_.joinable()) thread_.join();
}

bool LibraryLoad::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return done(); });
    return ok_;
}

void* LibraryLoad::symbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

void LibraryLoad::serve() {
    load();
    for (;;) {
        LibraryLoad* following = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_.empty()) {
                closed_ = true;
                return;
            }
            following = next_.front();
            next_.erase(next_.begin());
        }
        // A following load that was set to follow stays alive until it is over (its destructor waits).
        following->load();
    }
}

void LibraryLoad::load() {
    void* handle = nullptr;
    std::string tried;
    bool ok = false;
    std::string failure;
    for (const auto& name : names_) {
        // Bound at once: a missing function shows now, and no call pays for a lazy lookup later.
        if ((handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
        tried += (tried.empty() ? "" : ", ") + name;
    }
    if (!handle) {
        failure = "none of " + tried + " could be loaded";
    } else if (!(ok = fill_(handle))) {
        failure = "a function of the library is missing";
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ok_ = ok;
        failure_ = std::move(failure);
        done_.store(true, std::memory_order_release);
    }
    ended_.notify_all();
}

}  // namespace engine
