#pragma once
// The shell's pause button: frame 1 running, frame 2 paused. A press while running opens the pause
// panel; the panel's play button puts the button back on frame 1.
#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class PauseButton : public engine::LibraryClip {
public:
    void construct() override;

private:
    engine::Subscription press_;
};

}  // namespace nimbleton
