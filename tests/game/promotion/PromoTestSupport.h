#pragma once
// A run of its own per test for the promotion client: app folders in a temporary folder, a headless app
// whose frames poll the HTTP client, the reference server on a free loopback port, and consent values
// set by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/device/TestBrowser.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "game/promotion/PromoConsent.h"
#include "game/promotion/VelMora.h"
#include "game/settings/Settings.h"
#include "tests/engine/store/TempDir.h"
#include "tools/refserver/RefServer.h"

namespace nimbleton::promotest {

// The game key of the build, written out: the catalogue of the reference server knows it.
inline const std::string kKey = "5f1c0a9e3b7d4e21a8c6f0b2d9e4a713";

// One run of the app on given folders (a second run of the same device keeps the folders).
class PromoRun {
public:
    PromoRun(const std::filesystem::path& root, const std::string& server) {
        engine::AppFolders::overrideRoot(root);
        nimbleton::Settings::overridePromoServer(server);
        browser = std::make_shared<engine::TestBrowser>();
        run.installBrowser(browser);
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        app->addFrameHook([] { engine::run().http().poll(); });
        consent([this] { return values; });
        // The host's own interfaces never count: a change comes only when the test makes one.
        run.http().network().setSnapshotSource([this] { return interfaces; });
        run.http().network().setInterval(1);
    }
    ~PromoRun() {
        app.reset();
        nimbleton::Settings::overridePromoServer("");
    }
    // The network configuration changes (the client hears it at the next poll).
    void networkChange() {
        interfaces += " +wlan0";
        frames(1);
    }
    void consent(std::function<PromoConsent()> f) { overridePromoConsent(std::move(f)); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    // Frames, a little real time apart, until the condition holds; false after 5 s of real time.
    bool until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Frames until no request of the client is in flight.
    bool quiet() {
        return until([] { return engine::run().http().pendingCount() == 0; });
    }

    engine::Run run;
    std::shared_ptr<engine::TestBrowser> browser;
    std::unique_ptr<engine::App> app;
    PromoConsent values{true, false, std::nullopt};
    std::string interfaces = "lo up 127.0.0.1";
};

class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<refserver::RefServer>();
        ASSERT_TRUE(server->start());
        startRun();
    }
    void TearDown() override {
        current.reset();
        server->stop();
    }
    // A new run of the app on the same device (same folders).
    PromoRun& startRun() {
        current.reset();
        current = std::make_unique<PromoRun>(folders.path(), server->baseUrl());
        return *current;
    }
    PromoRun& r() { return *current; }

    // The client started as the shell and preloader start it, and its first auth answered.
    void startClient() {
        VelMora::init(kKey);
        VelMora::initByEvent();
        ASSERT_TRUE(r().until([] { return VelMora::getAuthLoaded == 1; }));
        ASSERT_TRUE(r().quiet());
    }

    std::vector<refserver::RecordedRequest> sent(const std::string& route) const {
        return server->requests(route);
    }
    static std::string pair(const refserver::RecordedRequest& q, const std::string& name) {
        for (const auto& [n, v] : q.pairs)
            if (n == name) return v;
        return "<absent>";
    }
    // Frames over the given virtual seconds.
    void seconds(double s) { r().frames(int(s * 30 + 0.5)); }

    engine::Platform platform{true};
    enginetest::TempDir folders;
    std::unique_ptr<refserver::RefServer> server;
    std::unique_ptr<PromoRun> current;
};

}  // namespace nimbleton::promotest
