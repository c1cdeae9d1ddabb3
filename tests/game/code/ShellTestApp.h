#pragma once
// A headless app with the game library loaded, for tests of single shell classes that need frames,
// timers and tweens (no shell on the stage: the test puts there what it checks).
#include <gtest/gtest.h>

#include <memory>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/media/SoundSystem.h"
#include "game/Bootstrap.h"

namespace nimbleton::testing {

class ShellTestApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadGameAssets());
        sound = std::make_shared<engine::RecordingSoundSystem>();
        engine::run().installSounds(sound);
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
    }
    void TearDown() override {
        app.reset();
        engine::run().installSounds(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    template <class T = engine::DisplayObject>
    std::shared_ptr<T> make(const std::string& name) {
        return engine::run().library().createAs<T>(name);
    }

    engine::Platform platform{true};
    std::shared_ptr<engine::RecordingSoundSystem> sound;
    std::unique_ptr<engine::App> app;
};

}  // namespace nimbleton::testing
