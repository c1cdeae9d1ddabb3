#pragma once
// The glowing music note that drifts up and to the right, shrinking, until it is gone. Each note
// shows one of the clip's looks (never the last frame) and ignores the pointer.
#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class MUSICMc : public engine::LibraryClip {
public:
    void construct() override;
    double speedX() const { return speedX_; }
    double speedY() const { return speedY_; }

private:
    double speedX_ = 0, speedY_ = 0;
    engine::Subscription step_;
    void step();
};

}  // namespace nimbleton
