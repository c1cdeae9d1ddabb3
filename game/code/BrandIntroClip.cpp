/*
 * Runs the intro by scripts tied to its frames, which attach and drop the press handlers as the
 * animation reaches them; the play button then hands over to the cover and its music.
 */
#include "game/code/BrandIntroClip.h"

#include "game/code/PigIco.h"
#include "game/code/Press.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

void BrandIntroClip::construct() {
    addFrameScript(1, [this] { linkPress_ = press::on(*this, [](engine::Event&) { openWebLink(); }); });
    addFrameScript(LINK_OFF_FRAME, [this] {
        linkPress_.reset();
        buttonMode = false;
    });
    addFrameScript(LAST_FRAME, [this] {
        stop();
        morePress_ = press::on(getChildByName("more_btn"), [](engine::Event&) { openWebLink(); });
        logoPress_ = press::on(getChildByName("logo_btn"), [](engine::Event&) { openWebLink(); });
        playPress_ = press::on(getChildByName("play_btn"), [this](engine::Event&) { playStep(); });
    });
}

void BrandIntroClip::playStep() {
    // Dropped first, so a second press cannot start the hand-over again.
    morePress_.reset();
    playPress_.reset();
    if (main::instanse) main::instanse->addGameContent("KcSkin");
    // The intro sits in a holder of its own; the holder goes with it.
    if (auto* holder = parent()) holder->removeFromParent();
    // Removing the holder may free this clip, so nothing from there on uses its members.
    SoundPlayControl::playSoundMethod("bg", "BGM", 1000);
}

}  // namespace nimbleton
