#pragma once
// The screen of level 1. The chosen pet sits on the treatment table; three task buttons put a tool
// under the finger (touch the eight "mc1" spots, carry the five "mc2" items into the bin `penMc`,
// wipe the dirt with 25 counted moves), the side-game button opens SGame1, and a two-minute
// countdown runs. The three tasks and the side game win the level; the countdown at 0 loses it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/Bitmap.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Shape.h"
#include "engine/time/Clock.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class SGame1;

class Game1 : public ScreenClip {
public:
    Game1();
    ~Game1() override;

    // The last Game1 made; the side game reports to it.
    static engine::RunValue<Game1*> instanse;

    static constexpr int START_TIME = 120;
    static constexpr int SPOTS = 8;
    static constexpr int ITEMS = 5;
    static constexpr int WIPE_MOVES = 25;
    static constexpr int PARTS = 4;
    static constexpr int DIRT_WIDTH = 400;
    static constexpr int DIRT_HEIGHT = 600;
    // The bin waits outside the right edge of the design area and slides in to BIN_IN.
    static constexpr double BIN_OUT = 1656.8;
    static constexpr double BIN_IN = 1210;

    int totalTimes = START_TIME;
    std::string gameState = "normal";  // "normal" or "onGame"
    std::string gameAimStr;            // the active or last task, "1" to "3"
    std::string mouseMoveSign;         // "pz" while an item is carried
    bool game2Sign = false;
    engine::DisplayObjectPtr tool2AimMc;
    int count1 = 0;
    int count2 = 0;
    int wtMoveCount = 0;
    bool wtDone = false;
    int totalCount = 0;
    // The dirt as a picture, all transparent until wtMc is drawn into it.
    engine::BitmapDataPtr dirt;
    // The rectangles wiped so far.
    std::shared_ptr<engine::Shape> eraser;
    engine::TimerPtr timer;
    std::shared_ptr<SGame1> sgame;

    void construct() override;
    void init() override;
    void pauseGame() override;
    void continueGame() override;
    void addCount();
    void dispose();

    // True from the fourth part (the win is on its way), a fail, the home button or dispose().
    bool ended() const { return ended_; }
    bool disposed() const { return disposed_; }

private:
    void onOver(engine::Event& e);
    void onOut(engine::Event& e);
    void onDown(engine::Event& e);
    void onMove(engine::Event& e);
    void onUp(engine::Event& e);
    void onTick(engine::Event& e);
    void startTask(int task);
    void taskDone(int task);
    void wipeAt(double stageX, double stageY);
    void subscribeMoves();
    void unsubscribeMoves();
    void setBody(int frame);
    void binOutNow();

    engine::MovieClipPtr clip(const std::string& name) const { return child<engine::MovieClip>(name); }
    engine::MovieClipPtr tools() const { return clip("tools"); }
    engine::MovieClipPtr toolPart(const std::string& name) const;

    bool ended_ = false;
    bool disposed_ = false;
    engine::Subscriptions pointer_;
    engine::Subscription moves_, tick_, win_;
};

}  // namespace nimbleton
