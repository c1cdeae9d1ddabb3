#pragma once
// The side game of level 2: two endless strips scroll by with items on them; the child drags each
// item ("wp" + its number) onto its target ("con" + the same number) until the six targets are
// filled. Items numbered 0 stay where they are. Completion reports to Game2.instanse.
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"

namespace nimbleton {

class SGame2 : public engine::LibraryClip {
public:
    static constexpr int TARGETS = 6;
    static constexpr double STRIP_SPEED = 5;

    int count = 0;
    bool sign1 = true;  // mc1 leads the strip mc
    bool sign2 = true;  // md1 leads the strip md

    void init();
    void dispose();
    // One frame of the two strips.
    void moveStrips();

    bool complete() const { return count >= TARGETS; }
    bool dragging() const { return dragging_; }
    bool disposed() const { return disposed_; }

private:
    void onDown(engine::Event& e);
    void onOver(engine::Event& e);
    void onOut(engine::Event& e);
    void onDrop(engine::Event& e);
    void endDrag();
    void unsubscribePlay();
    engine::MovieClipPtr clip(const std::string& name) const { return child<engine::MovieClip>(name); }

    bool dragging_ = false;
    bool disposed_ = false;
    engine::Subscriptions play_;  // pointer down, over and out, the strips' frame step
    engine::Subscription drop_;   // the release of a dragged item (on the stage)
    engine::Subscription close_;  // the close button once complete
};

}  // namespace nimbleton
