// play SCRIPT [--out DIR] [--fresh] [--level N]: runs the game headless from a script and writes its
// screenshots. --fresh starts as on a new device (app folders in a new temporary folder); --level
// opens the door of level N (2 to 4) instead of level 1, for scripts that look at a later level.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Platform.h"
#include "engine/store/AppFolders.h"
#include "game/boot/BootUp.h"
#include "game/Bootstrap.h"
#include "game/code/main.h"
#include "tools/play/Player.h"

int main(int argc, char** argv) {
    std::string script, out = "out/screens";
    bool fresh = false;
    int level = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--level" && i + 1 < argc)
            level = std::clamp(std::atoi(argv[++i]), 1, 4);
        else
            script = a;
    }
    std::filesystem::path freshRoot;
    if (fresh) {
        freshRoot = std::filesystem::temp_directory_path() / ("nimbleton-play-" + std::to_string(::getpid()));
        engine::AppFolders::overrideRoot(freshRoot);
    }
    if (script.empty()) {
        std::cerr << "usage: play SCRIPT [--out DIR]\n";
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
    nimbleton::main::levelId = level;
    play::Player player(*app, *hb, out);
    bool ok = player.run(ss.str());
    for (auto& s : player.screenshots()) std::cout << s << "\n";
    app.reset();
    nimbleton::BootUp::resetForNewRun();
    if (fresh) {
        std::error_code ec;
        std::filesystem::remove_all(freshRoot, ec);
    }
    return ok ? 0 : 1;
}
