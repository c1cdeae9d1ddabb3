// play SCRIPT [--out DIR] [--fresh] [--scene CLASS] [--times]: runs the game headless from a script and
// writes its screenshots. --fresh starts as on a new device (app folders in a new temporary folder);
// --scene starts another root clip (DemoScene: the engine's demo); --times prints the wall-clock frame
// times of the script (p50, p95, max and its three longest frames) and the most bytes pictures held to
// standard output.
// --gpu draws with an accelerated renderer in a hidden window (SDL's offscreen driver) instead.
// play --lang-gallery [--out DIR]: one picture per language of the promotion labels (out/lang).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/GpuScriptBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/TestPrinter.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/display/Raster.h"
#include "engine/display/VectorArt.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/Bootstrap.h"
#include "tools/play/FrameTimes.h"
#include "tools/play/GameCommands.h"
#include "tools/play/LangGallery.h"
#include "tools/play/Player.h"

int main(int argc, char** argv) {
    std::string script, out = "out/screens";
    bool fresh = false, gallery = false, times = false, gpu = false;
    std::string scene;  // the root clip class; the game's shell when empty
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--times")
            times = true;
        else if (a == "--scene" && i + 1 < argc)
            scene = argv[++i];
        else if (a == "--gpu")
            gpu = true;
        else if (a == "--lang-gallery")
            gallery = true;
        else
            script = a;
    }
    if (gallery) {
        // In a temporary data folder: the gallery leaves the person's records alone.
        const auto root =
            std::filesystem::temp_directory_path() / ("nimbleton-gallery-" + std::to_string(::getpid()));
        engine::AppFolders::overrideRoot(root);
        engine::Platform platform(true);
        std::vector<std::string> written;
        {
            engine::Run run;
            written = play::writeLanguageGallery(out == "out/screens" ? "out/lang" : out);
        }
        for (auto& s : written) std::cout << s << "\n";
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        return written.size() == 27 ? 0 : 1;
    }
    if (script.empty()) {
        std::cerr << "usage: play SCRIPT [--out DIR] [--fresh] [--scene CLASS] [--times] [--gpu] | play "
                     "--lang-gallery [--out DIR]\n";
        return 2;
    }
    std::ifstream f(script);
    if (!f) {
        std::cerr << "cannot read " << script << "\n";
        return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (gpu) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // The game's library files are read while SDL starts.
    auto assets = nimbleton::readGameAssetsAhead();
    engine::Platform platform(true);
    // The run of this process: its store is closed (no write-ahead files left) before it ends.
    engine::Run run;
    nimbleton::useGameAssetsRead(std::move(assets));
    engine::App::stopOnSignals();
    std::filesystem::path freshRoot;
    if (fresh) {
        freshRoot = std::filesystem::temp_directory_path() / ("nimbleton-play-" + std::to_string(::getpid()));
        engine::AppFolders::overrideRoot(freshRoot);
    } else {
        std::cerr << "[play] data folder: " << engine::AppFolders::storage().string()
                  << " (--fresh starts as on a new device)\n";
    }
    // The records' database opens meanwhile (made on a new device: it waits on the disk).
    engine::run().store().openAhead();
    std::unique_ptr<engine::HeadlessBackend> backend;
    if (gpu) {
        auto g = std::make_unique<engine::GpuScriptBackend>();
        if (!g->ok()) {
            std::cerr << "--gpu: no accelerated renderer on the offscreen video driver\n";
            return 2;
        }
        backend = std::move(g);
    } else {
        backend = std::make_unique<engine::HeadlessBackend>();
    }
    auto* hb = backend.get();
    // The pictures the last start's first frame drew are read while the game gets ready (after the
    // frame's memory is mapped: the read ahead begins opening libraries, and mapping memory meanwhile
    // waits for them).
    engine::VectorArt::readAhead();
    auto app = nimbleton::makeGameApp(std::move(backend), false, scene);
    play::Player player(*app, *hb, out);
    play::addGameCommands(player);
    // A headless run saves the picture beside its screenshots and prints nowhere.
    auto dialog = std::make_shared<engine::TestSaveDialog>();
    dialog->reply(engine::TestSaveDialog::Reply::Choose, std::filesystem::absolute(out) / "Nimbleton.jpg");
    engine::run().installSaveDialog(dialog);
    engine::run().installPrinter(std::make_shared<engine::TestPrinter>());
    bool ok = player.run(ss.str());
    // Scripts not marked as a first start take the consent popups as answered by an earlier run.
    const std::string text = ss.str();
    if (!ok && fresh && scene.empty() && text.find("# start: first-run") == std::string::npos)
        std::cerr << "[play] " << script
                  << " is not marked as a first start: on a new device the consent popups may stand in its "
                     "way; play tour.play in the same data folder first, then this script without --fresh\n";
    for (auto& s : player.screenshots()) std::cout << s << "\n";
    if (times) {
        std::cout << play::describe(play::frameStats(player.frameTimes())) << "\n";
        std::cout << "pictures held at most " << engine::Raster::peakLiveBytes() / 1024 << " KB\n";
    }
    app.reset();
    if (fresh) {
        std::error_code ec;
        std::filesystem::remove_all(freshRoot, ec);
    }
    return ok ? 0 : 1;
}
