// play SCRIPT [--out DIR] [--fresh]: runs the game headless from a script and writes its
// screenshots. --fresh starts as on a new device (app folders in a new temporary folder).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Platform.h"
#include "engine/device/TestPrinter.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/store/AppFolders.h"
#include "game/boot/BootUp.h"
#include "game/Bootstrap.h"
#include "tools/play/GameCommands.h"
#include "tools/play/Player.h"

int main(int argc, char** argv) {
    std::string script, out = "out/screens";
    bool fresh = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--fresh")
            fresh = true;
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
    play::Player player(*app, *hb, out);
    play::addGameCommands(player);
    // A headless run saves the picture beside its screenshots and prints nowhere.
    auto dialog = std::make_shared<engine::TestSaveDialog>();
    dialog->reply(engine::TestSaveDialog::Reply::Choose, std::filesystem::absolute(out) / "Nimbleton.jpg");
    engine::SaveDialog::install(dialog);
    engine::Printer::install(std::make_shared<engine::TestPrinter>());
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
