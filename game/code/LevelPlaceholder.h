#pragma once
// The stand-in for a level whose room is not in the game yet (Game2 to Game4 until they come):
// the pet waits in the treatment room, and the home button goes back to the pet choice at level 1,
// as a game's home button does.
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class LevelPlaceholder : public ScreenClip {
public:
    void construct() override;
    void init() override;

private:
    engine::Subscription homeBtPress_;
};

}  // namespace nimbleton
