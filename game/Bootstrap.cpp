#include "game/Bootstrap.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/display/VectorArt.h"
#include "engine/library/Library.h"
#include "engine/library/LibraryText.h"
#include "engine/media/MixerSoundSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/net/AddressPolicy.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/TextField.h"
#include "engine/time/Clock.h"
#include "game/Registration.h"
#include "game/demo/DemoScene.h"
#include "game/leave/ParentsGateOut.h"
#include "game/settings/Settings.h"

namespace nimbleton {

namespace {
std::string assetDir() { return std::string(NIMBLETON_SOURCE_DIR) + "/assets"; }
}  // namespace

void registerGameClasses() {
    registerDemoClasses();
    registerShellClasses();
    registerTreatmentClasses();
    registerPrivacyClasses();
}

namespace {
// What this run has loaded.
struct LoadedAssets {
    bool done = false, ok = false;
};
// The start-up screen's sky (the top of its picture), shown behind it while its picture is made.
constexpr uint32_t kStartupSky = 0x8FD3F4;
// Waits for the start-up screen's picture, then gives the app its own background colour again.
struct StartupView {
    engine::Subscription waiting;
};
}  // namespace

std::unique_ptr<engine::LibraryFolderRead> readGameAssetsAhead() {
    return std::make_unique<engine::LibraryFolderRead>(assetDir() + "/library");
}

void useGameAssetsRead(std::unique_ptr<engine::LibraryFolderRead> read) {
    engine::run().library().useFolderRead(std::move(read));
}

bool loadGameAssets(bool reload) {
    auto& st = engine::run().state<LoadedAssets>();
    if (st.done && !reload) return st.ok;
    if (!st.done) {
        registerGameClasses();
        engine::installLibraryText();
    }
    st.done = true;
    engine::run().library().clear();
    auto errors = engine::run().library().loadFolder(assetDir() + "/library", assetDir() + "/art");
    st.ok = errors.empty();
    return st.ok;
}

std::unique_ptr<engine::App> makeGameApp(std::unique_ptr<engine::Backend> backend, bool reload,
                                         const std::string& rootClass) {
    loadGameAssets(reload);
    auto app = std::make_unique<engine::App>(std::move(backend), 30);
    // Server settings that would send personal data in the clear are refused here, once, with a log
    // line; the game then goes on as it does offline.
    engine::AddressPolicy::checkServer("consent server", Settings::consentServer());
    engine::AddressPolicy::checkServer("promotion server", Settings::promoServer());
    engine::VectorArt::setDiskCache(true);
    // Large drawn texts (the start-up screen's title) are kept too; nothing is kept without a data folder.
    if (auto storage = engine::AppFolders::storage(); !storage.empty())
        engine::run().fonts().setDiskCache(storage / "textcache");
    // Every link that leaves the app (text links of the privacy page and the consent popups, the rate
    // dialog's store button) asks the grown-ups' check first.
    ParentsGateOut::installLinkOutGate();
    // Services that deliver their notices on the frame thread, once a frame.
    app->addFrameHook([] { engine::run().http().poll(); });
    app->addFrameHook([] { engine::run().sounds().update(int64_t(engine::run().clock().nowMs())); });
    // The shell is the root once it exists; until then the engine's demo scene.
    auto& lib = engine::run().library();
    std::string root = !rootClass.empty() ? rootClass : lib.hasClass("main") ? "main" : "DemoScene";
    if (auto clip = lib.create(root)) app->stage().addChild(clip);
    // On a fresh device the start-up screen's large picture is made a slice a frame after the first
    // frame, which shows its sky colour and everything else until then (from the disk cache it is read
    // in the first frame).
    if (root == "main" && lib.prepareShown(root)) {
        uint32_t own = app->backgroundColor;
        app->backgroundColor = kStartupSky;
        auto& view = engine::run().state<StartupView>();
        view.waiting = engine::run().clock().tick([own, &view] {
            if (engine::run().library().hiding()) return;
            if (auto* current = engine::App::current()) current->backgroundColor = own;
            view.waiting.reset();
        });
    }
    return app;
}

int runWindowed() {
    auto assets = readGameAssetsAhead();
    engine::Platform platform(false);
    if (!platform.ok()) return 1;
    // The run of this process: its services and state end with it, before the platform goes.
    engine::Run run;
    useGameAssetsRead(std::move(assets));
    // The records' database opens meanwhile (made on a new device: it waits on the disk).
    engine::run().store().openAhead();
    engine::App::stopOnSignals();
    auto backend = std::make_unique<engine::SdlBackend>("Nimbleton");
    if (!backend->ok()) return 1;
    auto app = makeGameApp(std::move(backend));
    // Real sound where an audio device opens (after the first frame, so the window shows at once);
    // otherwise the recording system stays installed.
    app->step();
    if (auto mixer = engine::MixerSoundSystem::open()) engine::run().installSounds(mixer);
    app->run();
    app.reset();
    return 0;
}

}  // namespace nimbleton
