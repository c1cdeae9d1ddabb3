#pragma once
// The screen of level 2, a fever treatment under two clocks. Besides the two-minute countdown the
// pet has a temperature `wendu` that moves one step every 3 seconds once the thermometer is on the
// pet, and the level is lost at either end of its scale (35 or 1). The tools unlock in order: the
// thermometer `toolBt1`, then the cooling tool `toolBt3` (put on, it turns the rise into a fall;
// pressed, it comes off again), then the eye tool `toolBt2` (both sore eyes), tool 4 `toolBt4`
// (five targets, each giving off a glowing note) and the side game SGame2 through `toolBt5`.
// Those three parts win the level.
#include <array>
#include <memory>

#include "engine/core/RunValue.h"
#include "game/code/TreatmentGame.h"

namespace nimbleton {

class SGame2;

class Game2 : public TreatmentGame {
public:
    Game2();
    ~Game2() override;

    // The last Game2 made; the side game reports to it.
    static engine::RunValue<Game2*> instanse;

    static constexpr int START_WENDU = 20;
    static constexpr int MAX_WENDU = 35;
    static constexpr int MIN_WENDU = 1;
    static constexpr int EYES = 2;
    static constexpr int TARGETS = 5;

    int wendu = START_WENDU;
    bool wenduSign = false;  // true while the cooling tool is on (falling)
    int tool2Count = 0;
    int tool4Count = 0;
    // Done marks of e1, e2 and a1 to a5.
    std::array<bool, EYES> eyeDone{};
    std::array<bool, TARGETS> targetDone{};
    engine::TimerPtr wenduTimer;  // the temperature step, 3000 ms
    // The side game opened last; one made with the game stays hidden and is never shown.
    std::shared_ptr<SGame2> sgame;

    void construct() override;
    void init() override;
    void addCount(bool sign = false);
    // Shows the countdown again and hides the side game (the side game calls it as it closes).
    void upDateTimer();
    void dispose() override;

    bool setUp() const { return setUp_; }
    // One step of the temperature (the 3-second timer calls it).
    void wenduTick();

private:
    void setUpOnStage();
    void showCountdown() override;
    void disposeSideGame() override;

    void dragPlacedTool(const std::string& name);
    void thermometerPlaced();
    void coolingPlaced();
    void coolingOff();
    void unlockLaterTools();
    // The eye tool (2) and tool 4 are carried in place of their button, with their sign on, while held.
    void pickUp(int n, std::function<void(engine::Point)> move, std::function<void()> up);
    void putDown(int n);
    void startEyeTool();
    void eyeMove(engine::Point p);
    void eyeUp();
    void startTool4();
    void tool4Move(engine::Point p);
    void tool4Up();
    void openSideGame();
    void putBack(const std::string& name);
    void showWendu();
    engine::MovieClipPtr petPart(const std::string& name) const;
    engine::MovieClipPtr face1() const { return petPart("face1"); }

    bool setUp_ = false;
    engine::Point rest1_{}, rest3_{};
    engine::Subscription added_, over_, out_, wenduTick_, tool3Press_;
};

}  // namespace nimbleton
