#include "game/code/PauseButton.h"

#include "game/code/Press.h"
#include "game/code/main.h"

namespace nimbleton {

void PauseButton::construct() {
    addFrameScript(1, [this] {
        stop();
        press_ = press::on(*this, [this](engine::Event&) {
            // On frame 2 the panel is open already: no second panel.
            if (currentFrame() != 1) return;
            gotoAndStop(2);
            if (main::instanse) main::instanse->addRemindContent("PauseSkin");
        });
    });
}

}  // namespace nimbleton
