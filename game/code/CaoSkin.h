#pragma once
// A grass tuft of the first side game. It scrolls left across the meadow and wraps around; its
// own looping animation shows, on some frames, an insect `chong` that the net `hitAim` catches by
// overlapping it. Each tuft gives at most one insect.
#include <cstdint>
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/library/Library.h"

namespace nimbleton {

class CaoSkin : public engine::LibraryClip {
public:
    CaoSkin() = default;

    static constexpr double WRAP_BELOW = -825;
    static constexpr double WRAP_TO = 470.5;

    // The catcher (the side game's net), or none.
    std::shared_ptr<engine::DisplayObjectContainer> hitAim;
    double speedX = 0;
    bool gameOver = false;

    void construct() override;
    // Starts moving; the animation starts after a random delay of up to 4 seconds.
    void startE();
    // Stops moving: the tuft stands still.
    void removeE();
    // One frame of motion and the catch test.
    void step();
    bool moving() const { return moving_; }

protected:
    // Steps of speedX each frame.
    virtual int stepsPerFrame() const { return 1; }

private:
    bool moving_ = false;
    engine::Subscription start_, step_;
};

}  // namespace nimbleton
