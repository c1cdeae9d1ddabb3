#pragma once
// The black rectangle over the whole design area that fades out on every screen switch. While it
// is on top it takes every press, so for a second after a switch no screen reacts to the pointer.
#include "engine/display/Sprite.h"

namespace nimbleton {

class BlackMask : public engine::Sprite {
public:
    BlackMask();
    // Shows the mask at full opacity and fades it out over 1 second; removes it from its parent
    // 1 second after this call. A second call restarts the fade but keeps the removal that is
    // already due.
    void doMask();
};

}  // namespace nimbleton
