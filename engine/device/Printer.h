#pragma once
// The system's print service: one page holding a picture as a bitmap, fitted to the page with its
// aspect kept (turned a quarter when that fills the page better). One thread for the game: the job
// runs outside the frame loop and is polled once a frame; the answer comes through `done` in a later
// frame, never inside print(). Every failure on the way (no print service, no printer, a refused job)
// arrives as a result with its message; nothing is thrown.
//
// One job at a time: a print while another is under way is refused with a log line (done is not
// called). Dropping the handle stops listening; a job already handed over finishes on its own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/Raster.h"

#ifndef NIMBLETON_LINK_CUPS
#define NIMBLETON_LINK_CUPS 0
#endif

namespace engine {

class Printer {
public:
    struct Result {
        bool ok = false;
        std::string message;  // what went wrong, or where the job went
        int jobId = 0;
        bool unsupported = false;  // the device has no print service the app can use
    };
    using Done = std::function<void(const Result&)>;
    // An opaque copy of the picture, 8-bit RGB rows without padding.
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        static Picture of(const Raster& raster);
    };

    virtual ~Printer();

    // The run's one is engine::run().printer() (see Run::installPrinter).

    Subscription print(const Raster& picture, const std::string& title, Done done);
    bool busy() const { return static_cast<bool>(pending_); }

protected:
    // Starts the job; poll() is asked once a frame until it returns true with the result.
    virtual void start(Picture picture, std::string title) = 0;
    virtual bool poll(Result& result) = 0;
    // Forgets a job in flight (its result is dropped).
    virtual void abandon() = 0;

private:
    struct Pending;
    std::shared_ptr<Pending> pending_;
    void step();
};

// The desktop's print service through libcups. The job runs on a worker thread of its own because
// libcups blocks on the network; the worker touches only its copy of the picture and its result. The
// worker also opens libcups (at the first print, not at start); without it the result says printing is
// unsupported, and the log says so once per print.
class CupsPrinter : public Printer {
public:
    struct Options {
        // The print service ("host:port" or a socket path); empty: the system's (CUPS_SERVER, client.conf).
        std::string server;
        // A queue name or an ipp:// / ipps:// printer address; empty: the default printer.
        std::string destination;
        // Longest wait for one answer of the service.
        int timeoutMs = 10000;
    };
    static std::vector<std::string> defaultLibraryNames();
    // libcups is linked into the program (the names are not used).
    static constexpr bool kLibraryLinkedIn = NIMBLETON_LINK_CUPS != 0;
    // The message of a print on a device without libcups.
    static constexpr const char* kUnsupported = "printing is not supported on this device";
    // The destination from the build setting NIMBLETON_PRINTER (empty: the default printer).
    CupsPrinter();
    explicit CupsPrinter(Options options);
    // With libcups looked for under these names.
    CupsPrinter(Options options, std::vector<std::string> libraryNames);
    // Waits for a worker still running (its waits are bounded by the timeout).
    ~CupsPrinter() override;

    // Prints synchronously on the calling thread (the worker's body).
    static Result printNow(const Options& options, const Picture& picture, const std::string& title,
                           const std::vector<std::string>& libraryNames = defaultLibraryNames());

protected:
    void start(Picture picture, std::string title) override;
    bool poll(Result& result) override;
    void abandon() override;

private:
    struct Work {
        std::atomic<bool> finished{false};
        Result result;
    };
    Options options_;
    std::vector<std::string> libraryNames_ = defaultLibraryNames();
    std::shared_ptr<Work> work_;
    std::thread worker_;
    std::vector<std::thread> abandoned_;
};

}  // namespace engine
