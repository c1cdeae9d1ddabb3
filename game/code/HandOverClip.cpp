/*
 * Stops on its first frame and, on the later scripted frame, restarts the shell's timeline at
 * frame 2.
 */
#include "game/code/HandOverClip.h"

#include "game/code/main.h"

namespace nimbleton {

void HandOverClip::construct() {
    addFrameScript(1, [this] { stop(); });
    addFrameScript(HAND_OVER_FRAME, [this] {
        stop();
        if (main::instanse) main::instanse->gotoAndPlay(2);
    });
}

}  // namespace nimbleton
