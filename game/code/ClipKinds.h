#pragma once
// The drawn clip kinds whose frame actions the screens rely on: stop, hide and rewind at given
// frames. Each kind works for any length of its symbol where the action is on the last frame, so a
// variant is one more symbol registered under the same class.
#include "engine/library/Library.h"

namespace nimbleton {

// Frame 1: stop and hide. Last frame: back to frame 1, which hides it again. A game shows it and
// plays it (Game2's warnings).
class BlinkEffectClip : public engine::LibraryClip {
public:
    void construct() override;
};

// Last frame: stop and hide.
class VanishEffectClip : public engine::LibraryClip {
public:
    void construct() override;
};

// Stops on frames 1 and 25; on frame 57 stops and hides.
class TwoStageEffectClip : public engine::LibraryClip {
public:
    static constexpr int SECOND_STOP = 25;
    static constexpr int END_FRAME = 57;
    void construct() override;
};

// Frame 1: stop, and its children ignore the pointer; stops on frame 34.
class OneShotClip : public engine::LibraryClip {
public:
    static constexpr int END_FRAME = 34;
    void construct() override;
};

// Stops on frame 1; on frame 30 stops and hides its parent.
class ParentHidingClip : public engine::LibraryClip {
public:
    static constexpr int END_FRAME = 30;
    void construct() override;
};

// Frame 1: stop and hide. Holds a button playBt that no code uses.
class HiddenPlayPanel : public engine::LibraryClip {
public:
    void construct() override;
};

// Registers the kinds under their own names.
void registerClipKinds();

}  // namespace nimbleton
