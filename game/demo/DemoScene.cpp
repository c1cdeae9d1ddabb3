/*
 * Wires the demo scene's two buttons: one plays a sound, counts it and sends the star across, the
 * other moves to frame 2.
 */
#include "game/demo/DemoScene.h"

#include "engine/core/Run.h"
#include "engine/media/SoundSystem.h"
#include "engine/time/Tween.h"

namespace nimbleton {

using namespace engine;

void DemoScene::construct() {
    auto sound = getChildByName("soundBt");
    auto next = getChildByName("frameBt");
    auto star = getChildByName("star");
    if (sound) {
        soundPress_ = sound->listen(MouseEvent::CLICK, [this, star](Event&) {
            run().sounds().play("DemoClick", 0);
            ++soundsPlayed;
            if (star) {
                // Ends a slide still running and starts over from 200, so quick clicks do not
                // leave two tweens pulling at x.
                Tween::killTweensOf(star.get());
                star->x = 200;
                Tween::to(star, 600, {{"x", 1080}});
            }
        });
    }
    if (next) nextPress_ = next->listen(MouseEvent::CLICK, [this](Event&) { gotoAndStop(2); });
}

void registerDemoClasses() { run().library().registerClass<DemoScene>("DemoScene"); }

}  // namespace nimbleton
