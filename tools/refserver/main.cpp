// refserver [--port N] [--data DIR] [--consent-base PATH] [--tls] [--quiet]
// Serves the reference consent server on 127.0.0.1 until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/refserver/RefServer.h"

#ifndef NIMBLETON_REFSERVER_PORT
// A build can define another default port; --port overrides either.
#define NIMBLETON_REFSERVER_PORT 8765
#endif

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: refserver [--port N] [--data DIR] [--consent-base PATH] [--tls] [--quiet]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    refserver::Options options;
    options.port = NIMBLETON_REFSERVER_PORT;
    options.logRequests = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // Null means the option came last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* v = value();
            char* end = nullptr;
            long port = v ? std::strtol(v, &end, 10) : -1;
            // Testing v first matters, because end is still null without a value. The check on
            // *end rejects trailing text such as "80x".
            if (!v || *end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else if (arg == "--data") {
            const char* v = value();
            if (!v) return usage();
            options.dataDir = v;
        } else if (arg == "--consent-base") {
            const char* v = value();
            if (!v) return usage();
            options.consentBase = v;
        } else if (arg == "--tls") {
            options.tls = true;
        } else if (arg == "--quiet") {
            options.logRequests = false;
        } else {
            return usage();
        }
    }

    // The signals are taken by sigwait below; the server's threads inherit the mask and never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // This has to precede the server: a thread started earlier would keep the signals unblocked,
    // and their default action would end the process without stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    refserver::RefServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "refserver: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // The port is asked of the server, since --port accepts 0 as well.
    std::printf("refserver listening on 127.0.0.1:%d\n", server.port());
    // Output to a pipe is buffered, so without the flush a parent process waiting for this line
    // would not see it.
    std::fflush(stdout);

    int sig = 0;
    // A signal that came during start-up is still pending and is taken here at once.
    sigwait(&signals, &sig);
    server.stop();
    return 0;
}
