/*
 * Ties stop, hide and rewind actions to frames of library clips, so that a screen only has to show
 * a clip and play it. Each construct() only registers frame scripts, which act when playback gets
 * to their frame. registerClipKinds() links symbol names to the classes.
 */
#include "game/code/ClipKinds.h"
#include "engine/core/Run.h"

namespace nimbleton {

void BlinkEffectClip::construct() {
    addFrameScript(1, [this] {
        stop();
        visible = false;
    });
    // With a single frame, first and last are the same, and the rewind would be set on the very
    // frame that has to stop and hide.
    if (totalFrames() > 1) addFrameScript(totalFrames(), [this] { gotoAndStop(1); });
}

void VanishEffectClip::construct() {
    addFrameScript(totalFrames(), [this] {
        stop();
        visible = false;
    });
}

void TwoStageEffectClip::construct() {
    addFrameScript(1, [this] { stop(); });
    // A clip played from frame 1 rests at 25, so a second play() is needed to get to 57.
    addFrameScript(SECOND_STOP, [this] { stop(); });
    addFrameScript(END_FRAME, [this] {
        stop();
        visible = false;
    });
}

void OneShotClip::construct() {
    addFrameScript(1, [this] {
        stop();
        mouseChildren = false;
    });
    addFrameScript(END_FRAME, [this] { stop(); });
}

void ParentHidingClip::construct() {
    addFrameScript(1, [this] { stop(); });
    addFrameScript(END_FRAME, [this] {
        stop();
        if (auto* p = parent()) p->visible = false;
    });
}

void HiddenPlayPanel::construct() {
    addFrameScript(1, [this] {
        stop();
        visible = false;
    });
}

void registerClipKinds() {
    auto& lib = engine::run().library();
    lib.registerClass<BlinkEffectClip>("BlinkEffectClip");
    lib.registerClass<BlinkEffectClip>("BlinkEffectClip20");  // the 20-frame variant
    lib.registerClass<VanishEffectClip>("VanishEffectClip");
    lib.registerClass<VanishEffectClip>("VanishEffectClip6");  // the 6-frame variant
    lib.registerClass<TwoStageEffectClip>("TwoStageEffectClip");
    lib.registerClass<OneShotClip>("OneShotClip");
    lib.registerClass<ParentHidingClip>("ParentHidingClip");
    lib.registerClass<HiddenPlayPanel>("HiddenPlayPanel");
}

}  // namespace nimbleton
