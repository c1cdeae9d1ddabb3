#pragma once
// The black rectangle over the whole design area that fades out on every screen switch. While it
// is on top it takes every press, so for a second after a switch no screen reacts to the pointer.
#include "engine/core/Subscription.h"
#include "engine/display/Sprite.h"

namespace nimbleton {

class BlackMask : public engine::Sprite {
public:
    BlackMask();
    // Shows the mask at full opacity and fades it out over 1 second; removes it from its parent
    // 1 second after this call. A second call restarts both, so every switch gets its full second.
    void doMask();

private:
    engine::Subscription fade_, removal_;
};

}  // namespace nimbleton
