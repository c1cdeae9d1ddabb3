#include "game/code/BrandIntroClip.h"

#include "game/code/PigIco.h"
#include "game/code/Press.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

void BrandIntroClip::construct() {
    addFrameScript(1,
                   [this] { press::on(*this, this, "intro.link", [](engine::Event&) { openWebLink(); }); });
    addFrameScript(LINK_OFF_FRAME, [this] {
        removeEventListener(press::EVENT, {this, "intro.link"});
        buttonMode = false;
    });
    addFrameScript(LAST_FRAME, [this] {
        stop();
        press::on(getChildByName("more_btn"), this, "intro.more", [](engine::Event&) { openWebLink(); });
        press::on(getChildByName("logo_btn"), this, "intro.logo", [](engine::Event&) { openWebLink(); });
        press::on(getChildByName("play_btn"), this, "intro.play", [this](engine::Event&) { playStep(); });
    });
}

void BrandIntroClip::playStep() {
    auto hold = self();
    press::off(getChildByName("more_btn"), this, "intro.more");
    press::off(getChildByName("play_btn"), this, "intro.play");
    if (main::instanse) main::instanse->addGameContent("KcSkin");
    // The intro sits in a holder of its own; the holder goes with it.
    if (auto* holder = parent()) holder->removeFromParent();
    SoundPlayControl::playSoundMethod("bg", "BGM", 1000);
}

}  // namespace nimbleton
