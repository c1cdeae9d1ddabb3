/*
 * Flips between two frames on each press and stops or starts the sound "bg" to match; the current
 * frame is the only state it keeps.
 */
#include "game/code/MusicButton.h"

#include "game/code/Press.h"
#include "game/code/SoundPlayControl.h"

namespace nimbleton {

void MusicButton::construct() {
    addFrameScript(1, [this] {
        stop();
        press_ = press::on(*this, [this](engine::Event&) {
            if (currentFrame() == 1) {
                gotoAndStop(2);
                SoundPlayControl::stopSoundMethod("bg");
            } else {
                gotoAndStop(1);
                SoundPlayControl::playSoundMethod("bg", "BGM");
            }
        });
    });
}

}  // namespace nimbleton
