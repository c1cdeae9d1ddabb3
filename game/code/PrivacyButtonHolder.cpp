/*
 * Hands itself to the boot gate as a container when its first frame runs; without a gate it logs a
 * line and gets no button.
 */
#include "game/code/PrivacyButtonHolder.h"

#include "engine/core/Log.h"
#include "game/boot/BootUp.h"

namespace nimbleton {

void PrivacyButtonHolder::construct() {
    addFrameScript(1, [this] {
        if (!BootUp::exists()) {
            engine::log("[shell] PrivacyButtonHolder: no boot gate to ask for the settings button");
            return;
        }
        BootUp::instance().addConfigBtn(std::static_pointer_cast<engine::DisplayObjectContainer>(self()));
    });
}

}  // namespace nimbleton
