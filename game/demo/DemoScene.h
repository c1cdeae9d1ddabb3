#pragma once
// The engine's demo: two frames, a tween, a button that plays a sound, and texts in several scripts.
#include "engine/library/Library.h"

namespace nimbleton {

class DemoScene : public engine::LibraryClip {
public:
    void construct() override;
    int soundsPlayed = 0;
};

void registerDemoClasses();

}  // namespace nimbleton
