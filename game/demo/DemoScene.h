#pragma once
// The engine's demo: two frames, a tween, a button that plays a sound, and texts in several scripts.
#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class DemoScene : public engine::LibraryClip {
public:
    void construct() override;
    int soundsPlayed = 0;

private:
    engine::Subscription soundPress_, nextPress_;
};

void registerDemoClasses();

}  // namespace nimbleton
