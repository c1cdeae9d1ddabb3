#pragma once
// The screen of level 3. Against the two-minute countdown the child completes three parts with
// three tools, in any order: tool 1 `toolBt1`, dragged at half size, touches the five targets of
// `tool1Game`; tool 2 `toolBt2`, dragged at half size, touches the eight targets of `tool2Game`
// with its hit area `rect`; tool 3, dragged into its drop zone `tool3Box`, works on the pet for
// 1.5 seconds and then opens the side game SGame3, whose completion is the third part. The pet
// then shows its happy face and the level is won 2 seconds later.
#include <array>
#include <memory>

#include "engine/core/RunValue.h"
#include "game/code/TreatmentGame.h"

namespace nimbleton {

class SGame3;

class Game3 : public TreatmentGame {
public:
    Game3();
    ~Game3() override;

    // The last Game3 made; the side game reports to it.
    static engine::RunValue<Game3*> instanse;

    static constexpr int TOOL1_TARGETS = 5;
    static constexpr int TOOL2_TARGETS = 8;
    // Where the targets of tool 1 rest, and the scale of tools 1 and 2 while dragged.
    static constexpr int TOOL1_REST_FRAME = 25;
    static constexpr double DRAG_SCALE = 0.5;
    static constexpr double WORK_MS = 1500;
    // The place in the design area where tool 3 works once it reaches its drop zone.
    static constexpr double TOOL3_WORK_X = 640;
    static constexpr double TOOL3_WORK_Y = 491;

    int tool1Count = 0;
    int tool2Count = 0;
    std::array<bool, TOOL1_TARGETS> tool1Done{};
    std::array<bool, TOOL2_TARGETS> tool2Done{};
    std::shared_ptr<SGame3> sgame;

    void construct() override;
    void init() override;
    void addCount(bool sign = false);
    void dispose() override;

    // Tool 3 is in its drop zone and working (the side game opens when it has done).
    bool tool3Working() const { return work_.active(); }

private:
    void showCountdown() override;
    void disposeSideGame() override;

    void startTool(int n);
    void toolMove(int n, engine::Point p);
    void toolUp(int n);
    void startTool3();
    void tool3Move(engine::Point p);
    void tool3Up();
    void tool3Done();
    engine::MovieClipPtr pet() const;

    std::array<engine::Point, 3> rest_{};
    engine::Subscription work_, sideClosed_;
};

}  // namespace nimbleton
