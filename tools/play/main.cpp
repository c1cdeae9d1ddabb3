// play SCRIPT [--out DIR]: runs the game headless from a script and writes its screenshots.
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Platform.h"
#include "game/Bootstrap.h"
#include "tools/play/Player.h"

int main(int argc, char** argv) {
    std::string script, out = "out/screens";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            script = a;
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
    play::Player player(*app, *hb, out);
    bool ok = player.run(ss.str());
    for (auto& s : player.screenshots()) std::cout << s << "\n";
    return ok ? 0 : 1;
}
