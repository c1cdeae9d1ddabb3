#pragma once
// The whole game on the headless backend for benchmarks: app folders in a fresh temporary folder,
// recorded sound, fixed device facts, the reference server on a free loopback port and the scripted
// player, so a benchmark measures a real screen of the game. A scene is one start of the app, in a
// run of its own.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/TestBrowser.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "game/Bootstrap.h"
#include "game/settings/Settings.h"
#include "tools/play/Player.h"
#include "tools/refserver/RefServer.h"

namespace bench {

class GameScene {
public:
    // consentStored: a decision of an earlier run is kept, so no consent popups come up.
    explicit GameScene(bool consentStored) {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbleton-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) root_ = made;
        engine::AppFolders::overrideRoot(root_);
        engine::run().closeStore();
        engine::setLogSink([](const std::string&, bool) {});
        if (consentStored) {
            engine::SharedRecord rec("velEU");
            rec.data["level"] = nlohmann::json::array({
                {{"name", "int_agree"}, {"type", "int"}, {"value", 1}},
                {{"name", "int_iba"}, {"type", "int"}, {"value", 0}},
                {{"name", "int_age"}, {"type", "int"}, {"value", 30}},
                {{"name", "int_callback"}, {"type", "int"}, {"value", 0}},
            });
            std::ifstream script(std::string(NIMBLETON_SOURCE_DIR) + "/tools/refserver/data/scripts/" +
                                 nimbleton::Settings::applicationId() + ".txt");
            std::stringstream text;
            text << script.rdbuf();
            rec.data["defaultSettingsData"] = text.str();
            rec.flush();
        }
        server_ = std::make_unique<refserver::RefServer>();
        if (server_->start()) {
            nimbleton::Settings::overrideConsentServer(server_->consentUrl());
            nimbleton::Settings::overridePromoServer(server_->baseUrl());
        }
        engine::run().installSounds(std::make_shared<engine::RecordingSoundSystem>());
        engine::run().installBrowser(std::make_shared<engine::TestBrowser>());
        auto device = std::make_shared<engine::TestDeviceInfo>();
        device->year = 2026;
        engine::run().installDevice(device);
        auto backend = std::make_unique<engine::HeadlessBackend>();
        backend_ = backend.get();
        app_ = nimbleton::makeGameApp(std::move(backend));
        player_ = std::make_unique<play::Player>(*app_, *backend_, (root_ / "shots").string());
    }
    ~GameScene() {
        player_.reset();
        app_.reset();
        // The run ends with its state and services (the store closed) before its folders go.
        run_.reset();
        if (server_) server_->stop();
        engine::setLogSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    engine::App& app() { return *app_; }
    play::Player& player() { return *player_; }
    // Runs script lines; false when one fails.
    bool play(const std::string& script) { return player_->run(script); }

private:
    std::unique_ptr<engine::Run> run_ = std::make_unique<engine::Run>();
    std::filesystem::path root_;
    std::unique_ptr<refserver::RefServer> server_;
    engine::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<play::Player> player_;
};

// The road from the start to level 1 with the puppy, as tools/play/scripts/level1_tasks.play plays it.
inline const char* kToLevel1 = R"(wait 195
tap gameLayer.KcSkin.playBt
wait 35
tap gameLayer.MRoleSkin.pet1
tap gameLayer.MRoleSkin.playBt
wait 35
tap gameLayer.DoorSkin.ms.d1
wait 65
expect gameLayer.Game1
)";

}  // namespace bench
