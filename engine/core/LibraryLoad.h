#pragma once
// A shared library opened by name while the frame thread goes on. The first of the names that opens is
// loaded with its symbols kept out of the program's own lookup scope (RTLD_LOCAL), and `fill` takes
// the functions from it (with dlsym, see symbol()) and runs its one-time set-up; all that happens on a
// thread of its own, started by the constructor. done() looks without waiting; wait() waits.
//
// A load may follow another that is still going: it then runs on that load's thread once the loads
// before it are over, and no thread is started for it. (While a library is being opened, glibc makes
// every thread start wait for it; loads that follow each other on one thread keep the frame thread
// from waiting so.)
//
// The library is never closed: its threads and exit handlers may outlive any one user of it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class LibraryLoad {
public:
    // Takes the functions from the opened library; false when it lacks one (the load then fails).
    using Fill = std::function<bool(void* handle)>;

    // after: a load whose thread opens this library next when it is still going (null: a thread of
    // its own). It must outlive this load's start only: the constructor reads it, nothing later.
    LibraryLoad(std::vector<std::string> names, Fill fill, LibraryLoad* after = nullptr);
    // A load that is over before it starts: the functions were linked in (fill is called with no
    // handle, here, on the calling thread).
    explicit LibraryLoad(Fill fill);
    // Waits for the end of this load (and, on the thread it started, of the loads that follow it).
    ~LibraryLoad();
    LibraryLoad(const LibraryLoad&) = delete;
    LibraryLoad& operator=(const LibraryLoad&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Waits for the end of the load; true when the library and all its functions are there.
    bool wait();
    // After the end: why the load failed (empty when it did not), for the caller's one log line.
    const std::string& failure() const { return failure_; }

    // The named function of an opened library, or null.
    static void* symbol(void* handle, const char* name);
    // The load of this run begun last, while it is still going (null otherwise): a load begun later
    // follows it, so it neither starts a thread while a library is being opened nor waits to.
    static LibraryLoad* latest();

private:
    std::vector<std::string> names_;
    Fill fill_;
    bool ok_ = false;
    std::string failure_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    // Loads that follow this one on its thread, in order; closed once the thread has run out of them.
    std::vector<LibraryLoad*> next_;
    bool closed_ = false;
    LibraryLoad* host_ = nullptr;  // the load whose thread runs this one, when it follows one
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::thread thread_;
    void load();
    void serve();
};

}  // namespace engine
