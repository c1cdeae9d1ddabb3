#pragma once
// The side game of level 1: grass tufts scroll past, insects show in them now and then, and the
// net under the finger catches five of them by moving over them. The fifth catch completes the
// side game, one of the four parts of Game1.
#include <cstdint>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"

namespace nimbleton {

class SGame1 : public engine::LibraryClip {
public:
    SGame1();
    ~SGame1() override;

    // The last SGame1 made; the tufts report to it.
    static engine::RunValue<SGame1*> instanse;

    static constexpr int NEEDED = 5;
    // The inner bar slides from BAR_START to BAR_END as catches come in.
    static constexpr double BAR_START = 402.75;
    static constexpr double BAR_END = 139.25;
    static double barX(int count, int needed);

    int count = 0;

    void init();
    void dispose();
    // One insect caught (called by a tuft).
    void addCount();

    bool complete() const { return count >= NEEDED; }
    bool disposed() const { return disposed_; }

private:
    void onTap(engine::Event& e);
    void onMove(engine::Event& e);
    void stopTufts();
    engine::MovieClipPtr clip(const std::string& name) const { return child<engine::MovieClip>(name); }

    bool disposed_ = false;
    engine::Subscriptions pointer_;
    engine::Subscription close_, finish_;
};

}  // namespace nimbleton
