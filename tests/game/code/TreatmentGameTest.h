#pragma once
// A treatment game on a headless app without the shell: made from the library for a chosen pet with
// the random source seeded, initialised and on the stage after one frame; the pointer as a child
// moves it, long waits without drawing, and screenshots into a folder of the test's choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/code/main.h"
#include "tests/game/code/ShellTestApp.h"
#include "tools/play/Player.h"

namespace nimbleton::testing {

template <class Game>
class TreatmentGameTest : public ShellTestApp {
protected:
    TreatmentGameTest(std::string className, int pet, unsigned seed, std::string screenshotDir)
        : className_(std::move(className)),
          pet_(pet),
          seed_(seed),
          screenshotDir_(std::move(screenshotDir)) {}

    void SetUp() override {
        ShellTestApp::SetUp();
        main::petId = pet_;
        main::seedRandom(seed_);
        game = make<Game>(className_);
        ASSERT_TRUE(game);
        game->init();
        app->stage().addChild(game);
        frames(1);
    }
    void TearDown() override {
        game.reset();
        ShellTestApp::TearDown();
    }

    static engine::Point centre(const engine::DisplayObjectPtr& o) {
        engine::Rect b = o->getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void press(engine::Point p) {
        app->pointerDown(p.x, p.y);
        frames(1);
    }
    void move(engine::Point p) {
        app->pointerMove(p.x, p.y);
        frames(1);
    }
    // Lets go where the pointer is.
    void release() {
        app->pointerUp(app->stage().mouseX, app->stage().mouseY);
        frames(1);
    }

    engine::MovieClipPtr clip(const std::string& name) const {
        return game->template child<engine::MovieClip>(name);
    }
    // The countdown as the three fields show it, such as "01:15".
    std::string shownTime() const {
        std::string s;
        for (const char* n : {"timeTxt1", "timeTxt2", "timeTxt3"})
            if (auto tf = game->template child<engine::TextField>(n)) s += tf->text();
        return s;
    }
    // Long waits: the game need not be drawn while only its clock matters.
    void seconds(double s) {
        game->visible = false;
        frames(int(s * 30 + 0.5));
        game->visible = true;
    }
    std::string screenshot(const std::string& name) {
        auto* headless = dynamic_cast<engine::HeadlessBackend*>(&app->backend());
        std::filesystem::create_directories(screenshotDir_);
        play::Player player(*app, *headless, screenshotDir_);
        return player.screenshot(name);
    }

    std::shared_ptr<Game> game;

private:
    std::string className_;
    int pet_;
    unsigned seed_;
    std::string screenshotDir_;
};

}  // namespace nimbleton::testing
