#pragma once
// What the end-to-end tests of levels 2 and 3 share: the road from the cover to the door of the
// level, presses and drags of the scripted player, and screenshots into out/level<N>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {

class TreatmentE2E : public ShellE2E {
protected:
    // A start of the app that opens the door of `level` (the earlier levels count as won), with the
    // pet chosen; returns the game screen once the mask has gone.
    engine::DisplayObjectPtr reachLevel(int level, int pet) {
        HarnessOptions o = options();
        o.screenshotDir = std::string(NIMBLETON_SOURCE_DIR) + "/out/level" + std::to_string(level);
        std::filesystem::create_directories(o.screenshotDir);
        start(std::move(o));
        if (!waitFor("KcSkin")) return nullptr;
        nimbleton::main::levelId = level;
        tapAfterMask("gameLayer.KcSkin.playBt");
        if (!waitFor("MRoleSkin", 5)) return nullptr;
        tapAfterMask("gameLayer.MRoleSkin.pet" + std::to_string(pet));
        if (!h->player().tap("gameLayer.MRoleSkin.playBt") || !waitFor("DoorSkin", 5)) return nullptr;
        tapAfterMask("gameLayer.DoorSkin.ms.d" + std::to_string(level));
        if (!waitFor("Game" + std::to_string(level), 60)) return nullptr;
        frames(31);
        return screen("Game" + std::to_string(level));
    }
    static engine::Point centre(const engine::DisplayObjectPtr& o) {
        engine::Rect b = o->getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void press(engine::Point p) { h->player().press(p.x, p.y); }
    void move(engine::Point p) { h->player().move(p.x, p.y); }
    void release() { h->player().release(h->app().stage().mouseX, h->app().stage().mouseY); }
    void drag(const engine::DisplayObjectPtr& from, engine::Point to) {
        press(centre(from));
        move(to);
        release();
    }
    // Moves the pointer so that the probe (a dragged tool or its hit area) is centred on `at`.
    void probeOver(const engine::DisplayObjectPtr& tool, const engine::DisplayObjectPtr& probe,
                   engine::Point at) {
        engine::Point c = centre(probe);
        engine::Point now{h->app().stage().mouseX, h->app().stage().mouseY};
        move({at.x + now.x - c.x, at.y + now.y - c.y});
    }
    std::string shownTime(const engine::DisplayObjectContainer& game) {
        std::string s;
        for (const char* n : {"timeTxt1", "timeTxt2", "timeTxt3"})
            if (auto tf = game.child<engine::TextField>(n)) s += tf->text();
        return s;
    }
    // Seconds of play while only the clock matters: the shell is not drawn meanwhile.
    void seconds(double s) {
        shell().visible = false;
        h->player().millis(s * 1000);
        shell().visible = true;
    }
    void shot(const std::string& name) { h->player().screenshot(name); }
    // From the win screen to the doors: the next level's door is the one that opens.
    bool nextDoor() {
        if (!waitFor("WinSkin", 90)) return false;
        frames(31);
        return h->player().tap("gameLayer.WinSkin.nextBt") && waitFor("DoorSkin", 5);
    }
    bool backToDoorOne() {
        if (!waitFor("FailSkin", 90)) return false;
        frames(31);
        return h->player().tap("gameLayer.FailSkin.replayBt") && waitFor("DoorSkin", 5);
    }
};

}  // namespace e2e
