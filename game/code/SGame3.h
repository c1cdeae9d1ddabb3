#pragma once
// The side game of level 3: eight critters bounce around an area and the child taps each one;
// a net follows the finger. Completion reports to Game3.instanse.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"

namespace nimbleton {

class SGame3 : public engine::LibraryClip {
public:
    SGame3();
    ~SGame3() override;

    // The last SGame3 made; the critters report to it.
    static engine::RunValue<SGame3*> instanse;
    static constexpr int NEEDED = 8;

    int count = 0;

    // Runs once when the side game is made; Game3 runs it again after adding it, which only
    // draws new speeds (the subscriptions are the same ones).
    void construct() override;
    void init();
    void dispose();
    // One critter caught.
    void addCount();

    bool complete() const { return count >= NEEDED; }
    bool disposed() const { return disposed_; }

private:
    void onMove(engine::Event& e);
    engine::MovieClipPtr clip(const std::string& name) const { return child<engine::MovieClip>(name); }
    bool disposed_ = false;
    engine::Subscription move_, close_;
};

}  // namespace nimbleton
