#pragma once
// A critter of the third side game: one of several looks, bouncing inside its area until a tap
// catches it.
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/library/Library.h"

namespace nimbleton {

class AnimalSkin : public engine::LibraryClip {
public:
    double speedX = 0;
    double speedY = 0;

    // Shows a random look (never the last frame) with the hand cursor.
    void construct() override;
    // Starts bouncing inside the area, whose child `rect` gives its width and height, with new
    // random speeds.
    void startM(const std::shared_ptr<engine::DisplayObjectContainer>& area);
    // One frame of motion.
    void step();
    // Stops and leaves the area.
    void dispose();
    bool moving() const { return moving_; }

    // A speed from a sign (−1 or +1) and r in [0, 1): between −2 and 8.
    static double speedFor(int sign, double r) { return sign * r * 5 + 3; }

private:
    void onTap(engine::Event& e);
    std::weak_ptr<engine::DisplayObjectContainer> area_;
    bool moving_ = false;
    engine::Subscriptions subs_;
};

}  // namespace nimbleton
