#pragma once
// A clip that hands over to the game view: it stops on frame 1, and on frame 20 it stops and sets
// the shell's timeline playing from frame 2. Its background child is `bgclip`.
#include "engine/library/Library.h"

namespace nimbleton {

class HandOverClip : public engine::LibraryClip {
public:
    static constexpr int HAND_OVER_FRAME = 20;
    void construct() override;
};

}  // namespace nimbleton
