#include "game/code/PauseSkin.h"

#include "engine/display/MovieClip.h"
#include "game/code/Press.h"
#include "game/code/ScreenPlace.h"
#include "game/code/main.h"

namespace nimbleton {

engine::RunValue<PauseSkin*> PauseSkin::instanse{nullptr};

namespace {
// Every screen of the game layer: the treatment games pause, the others ignore it.
template <class Fn>
void forGameScreens(Fn fn) {
    if (!main::instanse) return;
    auto layer = main::instanse->gameLayer();
    if (!layer) return;
    auto screens = layer->children();  // a game may leave while it is told
    for (auto& c : screens)
        if (auto s = std::dynamic_pointer_cast<ScreenClip>(c)) fn(*s);
}
}  // namespace

PauseSkin::PauseSkin() { instanse = this; }

PauseSkin::~PauseSkin() {
    if (instanse == this) instanse = nullptr;
}

void PauseSkin::construct() {
    addFrameScript(1, [this] {
        stop();
        playPress_ = press::on(getChildByName("playBt"), [this](engine::Event&) {
            playPress_.reset();
            forGameScreens([](ScreenClip& s) { s.continueGame(); });
            if (main::instanse)
                if (auto bt = main::instanse->pauseBt()) bt->gotoAndStop(1);
            removeFromParent();
        });
    });
    init();
}

void PauseSkin::init() {
    x = SCREEN_X;
    y = SCREEN_Y;
    forGameScreens([](ScreenClip& s) { s.pauseGame(); });
    gotoAndStop(1);
}

}  // namespace nimbleton
