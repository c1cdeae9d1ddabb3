#pragma once
// A headless app with the game's library, a fixed device (year 2025, desktop Linux), a fixed random
// source, fresh app folders and an interpreter centred on the stage, for tests of popup elements and
// of the settings button group.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/display/Stage.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/Bootstrap.h"
#include "game/privacy/BtnConfig.h"
#include "game/privacy/CtrlEU.h"
#include "game/privacy/GM.h"
#include "game/privacy/PropertyPath.h"
#include "tools/play/Player.h"

namespace nimbleton::testing {

class PopupTestApp {
    // First made, last gone: SDL lives around everything else.
    engine::Platform platform_{true};

public:
    PopupTestApp() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("nimbleton-popup-" + std::to_string(rd()));
        std::filesystem::create_directories(root_);
        engine::AppFolders::overrideRoot(root_);
        engine::run().closeStore();
        device = std::make_shared<engine::TestDeviceInfo>();
        engine::run().installDevice(device);
        loadGameAssets();
        registerSettingsButtonClasses();
        GM::setRandomSource([this] { return nextRandom(); });
        auto backend = std::make_unique<engine::HeadlessBackend>();
        backend_ = backend.get();
        app = std::make_unique<engine::App>(std::move(backend), 30);
        ctrl = std::make_shared<CtrlEU>(false);
        ctrl->x = engine::Stage::DESIGN_WIDTH / 2;
        ctrl->y = engine::Stage::DESIGN_HEIGHT / 2;
        app->stage().addChild(ctrl);
    }

    ~PopupTestApp() {
        ctrl->dispose();
        ctrl.reset();
        app.reset();
        GM::setRandomSource({});
        BtnConfig::settingsSource() = {};
        engine::run().installDevice(nullptr);
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The random numbers that the next draws give, in order; 0 once they run out.
    void randoms(std::initializer_list<double> us) { randoms_.assign(us.begin(), us.end()); }
    double nextRandom() {
        if (randoms_.empty()) return 0;
        double u = randoms_.front();
        randoms_.pop_front();
        return u;
    }

    // An element of the popup container, on the screen as the interpreter puts it.
    template <class T>
    std::shared_ptr<T> add(const std::string& name = "") {
        auto e = std::make_shared<T>();
        e->name = name;
        ctrl->curPopUp->addChild(e);
        return e;
    }
    // A parameter as a script gives it: a text on a property path.
    static bool set(engine::DisplayObject& target, const std::string& path, const std::string& value) {
        return setPath(target, path, ScriptValue::ofText(value));
    }
    static ScriptValue get(const engine::DisplayObject& target, const std::string& path) {
        return getPath(target, path);
    }

    // A press where a finger goes down and up again.
    void tap(double x, double y) {
        app->pointerDown(x, y);
        app->pointerUp(x, y);
    }
    // The centre of an object on the screen.
    static engine::Point centre(const engine::DisplayObject& o) {
        auto b = o.getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void tapOn(const engine::DisplayObject& o) {
        auto c = centre(o);
        tap(c.x, c.y);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }

    // Writes a screenshot under the build's screens folder and returns its path.
    std::string screenshot(const std::string& name) {
        std::filesystem::path dir =
            std::filesystem::path(NIMBLETON_GEN_DIR).parent_path() / "screens" / "privacy";
        std::filesystem::create_directories(dir);
        play::Player player(*app, *backend_, dir.string());
        return player.screenshot(name);
    }

    std::shared_ptr<engine::TestDeviceInfo> device;
    std::unique_ptr<engine::App> app;
    std::shared_ptr<CtrlEU> ctrl;

private:
    engine::HeadlessBackend* backend_ = nullptr;
    std::filesystem::path root_;
    std::deque<double> randoms_;
};

}  // namespace nimbleton::testing
