// play SCRIPT [--out DIR] [--fresh] [--times]: runs the game headless from a script and writes its
// screenshots. --fresh starts as on a new device (app folders in a new temporary folder); --times
// prints the wall-clock frame times of the script (p50, p95, max) to standard output.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Platform.h"
#include "engine/store/AppFolders.h"
#include "game/boot/BootUp.h"
#include "game/Bootstrap.h"
#include "tools/play/FrameTimes.h"
#include "tools/play/Player.h"

int main(int argc, char** argv) {
    std::string script, out = "out/screens";
    bool fresh = false, times = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--times")
            times = true;
        else
            script = a;
    }
    std::filesystem::path freshRoot;
    if (fresh) {
        freshRoot = std::filesystem::temp_directory_path() / ("nimbleton-play-" + std::to_string(::getpid()));
        engine::AppFolders::overrideRoot(freshRoot);
    }
    if (script.empty()) {
        std::cerr << "usage: play SCRIPT [--out DIR] [--fresh] [--times]\n";
        return 2;
    }
    std::ifstream f(script);
    if (!f) {
        std::cerr << "cannot read " << script << "\n";
        return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    engine::Platform platform(true);
    auto backend = std::make_unique<engine::HeadlessBackend>();
    auto* hb = backend.get();
    auto app = nimbleton::makeGameApp(std::move(backend));
    play::Player player(*app, *hb, out);
    bool ok = player.run(ss.str());
    for (auto& s : player.screenshots()) std::cout << s << "\n";
    if (times) std::cout << play::describe(play::frameStats(player.frameTimes())) << "\n";
    app.reset();
    nimbleton::BootUp::resetForNewRun();
    if (fresh) {
        std::error_code ec;
        std::filesystem::remove_all(freshRoot, ec);
    }
    return ok ? 0 : 1;
}
