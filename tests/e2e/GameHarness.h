#pragma once
// The whole game on the headless backend for end-to-end tests: exact virtual time, recorded sound,
// app folders in a fresh temporary folder, the reference server on a free loopback port, and the
// scripted player to press where a child presses.
//
// A harness is one start of the app: it makes its own run, current while the harness lives, and
// installs the device's services in it before the app is made. A second start on the same device is
// a second harness on the folders of the first (reuseFolders), so it finds what the first stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdService.h"
#include "engine/device/TestBrowser.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/device/TestPrinter.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "game/Bootstrap.h"
#include "game/ads/AdsSdk.h"
#include "game/rating/RatingSdk.h"
#include "game/settings/Settings.h"
#include "tools/play/GameCommands.h"
#include "tools/play/Player.h"
#include "tools/refserver/RefServer.h"

namespace e2e {

struct HarnessOptions {
    bool startServer = true;
    // The folders of an earlier harness: a second start of the app on the same device.
    std::filesystem::path reuseFolders;
    std::string screenshotDir;  // default: <build>/e2e-screens
    // A consent decision stored by an earlier run, so the boot gate settles at once and no consent
    // popups stand between the start and the game (first-run tests turn this off).
    bool consentStored = true;
    // The device's outside services for this start; those left empty are the run's defaults (the
    // build's ads and rating SDKs, the desktop's advertising id service), and for the save dialog and
    // the printer the test ones below.
    std::shared_ptr<nimbleton::AdsSdk> ads;
    std::shared_ptr<nimbleton::RatingSdk> rating;
    std::shared_ptr<engine::AdvertisingIdService> advertisingId;
    std::shared_ptr<engine::SaveDialog> saveDialog;
    std::shared_ptr<engine::Printer> printer;
    // Runs in the start's run just before the app is made (the game's classes not yet registered).
    std::function<void()> prepare;
};

class GameHarness {
public:
    explicit GameHarness(HarnessOptions o = {}) : platform_(true), run_(std::make_unique<engine::Run>()) {
        if (o.reuseFolders.empty()) {
            std::random_device rd;
            root_ = std::filesystem::temp_directory_path() / ("nimbleton-e2e-" + std::to_string(rd()));
            std::filesystem::create_directories(root_);
            ownsRoot_ = true;
        } else {
            root_ = o.reuseFolders;
        }
        engine::AppFolders::overrideRoot(root_);
        if (o.consentStored && o.reuseFolders.empty()) {
            engine::SharedRecord rec("velEU");
            rec.data["level"] = nlohmann::json::array({
                {{"name", "int_agree"}, {"type", "int"}, {"value", 1}},
                {{"name", "int_iba"}, {"type", "int"}, {"value", 0}},
                {{"name", "int_age"}, {"type", "int"}, {"value", 30}},
                {{"name", "int_callback"}, {"type", "int"}, {"value", 0}},
            });
            // An earlier run keeps the script it ran; here the one the reference server gives.
            std::ifstream script(std::string(NIMBLETON_SOURCE_DIR) + "/tools/refserver/data/scripts/" +
                                 nimbleton::Settings::applicationId() + ".txt");
            std::stringstream text;
            text << script.rdbuf();
            rec.data["defaultSettingsData"] = text.str();
            rec.flush();
        }
        if (o.startServer) {
            server_ = std::make_unique<refserver::RefServer>();
            if (server_->start()) {
                nimbleton::Settings::overrideConsentServer(server_->consentUrl());
                nimbleton::Settings::overridePromoServer(server_->baseUrl());
            }
        } else {
            // Nothing listens here: requests fail at once.
            nimbleton::Settings::overrideConsentServer("http://127.0.0.1:9/consent/");
            nimbleton::Settings::overridePromoServer("http://127.0.0.1:9");
        }
        sound_ = std::make_shared<engine::RecordingSoundSystem>();
        engine::run().installSounds(sound_);
        // Links are recorded, never opened on the machine; device facts are fixed.
        browser_ = std::make_shared<engine::TestBrowser>();
        engine::run().installBrowser(browser_);
        device_ = std::make_shared<engine::TestDeviceInfo>();
        device_->year = 2026;
        engine::run().installDevice(device_);
        if (o.ads) nimbleton::AdsSdk::install(o.ads);
        if (o.rating) nimbleton::RatingSdk::install(o.rating);
        if (o.advertisingId) engine::run().installAdvertisingId(o.advertisingId);
        // Tests never print on the machine's printer nor open its save dialog: unless the test gives
        // its own, the picture goes into the pictures folder of the test's own folders.
        if (!o.saveDialog) {
            auto dialog = std::make_shared<engine::TestSaveDialog>();
            dialog->reply(engine::TestSaveDialog::Reply::NoDialog);
            o.saveDialog = dialog;
        }
        engine::run().installSaveDialog(o.saveDialog);
        engine::run().installPrinter(o.printer ? o.printer : std::make_shared<engine::TestPrinter>());
        if (o.prepare) o.prepare();
        auto backend = std::make_unique<engine::HeadlessBackend>();
        backend_ = backend.get();
        app_ = nimbleton::makeGameApp(std::move(backend));
        std::string shots =
            o.screenshotDir.empty() ? std::string(NIMBLETON_GEN_DIR) + "/../e2e-screens" : o.screenshotDir;
        player_ = std::make_unique<play::Player>(*app_, *backend_, shots);
        play::addGameCommands(*player_);
    }

    ~GameHarness() {
        player_.reset();
        app_.reset();
        // The run ends with its state and services (the store closed) before its folders go; the
        // services the harness shares with it end inside it.
        sound_.reset();
        browser_.reset();
        device_.reset();
        run_.reset();
        if (server_) server_->stop();
        if (ownsRoot_ && keepFolders_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    engine::App& app() { return *app_; }
    play::Player& player() { return *player_; }
    engine::RecordingSoundSystem& sound() { return *sound_; }
    engine::TestBrowser& browser() { return *browser_; }
    engine::TestDeviceInfo& device() { return *device_; }
    refserver::RefServer* server() { return server_.get(); }
    engine::HeadlessBackend& backend() { return *backend_; }
    const std::filesystem::path& folders() const { return root_; }
    // Leaves the folders in place when this harness ends (for a second run).
    void keepFolders() { keepFolders_ = "keep"; }

    // Runs frames until the predicate holds (true) or the frame budget ends (false).
    template <class Pred>
    bool runUntil(Pred pred, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            player_->frames(1);
        }
        return pred();
    }

private:
    engine::Platform platform_;
    std::unique_ptr<engine::Run> run_;
    std::filesystem::path root_;
    bool ownsRoot_ = false;
    std::string keepFolders_;
    std::unique_ptr<refserver::RefServer> server_;
    std::shared_ptr<engine::RecordingSoundSystem> sound_;
    std::shared_ptr<engine::TestBrowser> browser_;
    std::shared_ptr<engine::TestDeviceInfo> device_;
    engine::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<play::Player> player_;
};

}  // namespace e2e
