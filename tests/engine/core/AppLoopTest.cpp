#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "engine/time/Clock.h"

using namespace engine;

TEST(AppLoopTest, WindowPixelsStretchToTheDesignAreaBothWays) {
    Platform platform(true);
    App app(std::make_unique<HeadlessBackend>(640, 192), 30);  // half as wide, a quarter as tall
    struct Case {
        double px, py, dx, dy;
    };
    for (Case c : {Case{0, 0, 0, 0}, Case{320, 96, 640, 384}, Case{640, 192, 1280, 768}, Case{64, 19.2, 128, 76.8}}) {
        Point p = app.toDesign(c.px, c.py);
        EXPECT_NEAR(p.x, c.dx, 1e-9);
        EXPECT_NEAR(p.y, c.dy, 1e-9);
    }
    // The drawing is stretched the same way: a full-area red rectangle fills the small picture.
    auto s = std::make_shared<Sprite>();
    s->graphics.beginFill(0xFF0000);
    s->graphics.drawRect(640, 0, 640, 768);
    app.stage().addChild(s);
    app.step();
    auto& hb = static_cast<HeadlessBackend&>(app.backend());
    EXPECT_EQ(hb.pixel(330, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(hb.pixel(310, 100) & 0xFFFFFF, 0x000000u);
}

TEST(AppLoopTest, FramesRunInVirtualTimeAndTheBackKeyDefaultsToExit) {
    Platform platform(true);
    App app(std::make_unique<HeadlessBackend>(), 30);
    auto clip = std::make_shared<MovieClip>();
    int frames = 0, exiting = 0, o = 0;
    clip->addEventListener(Event::ENTER_FRAME, {&o, "f"}, [&](Event&) { ++frames; });
    for (int i = 0; i < 30; ++i) app.step();
    EXPECT_EQ(frames, 30);  // ENTER_FRAME reaches a listener off the stage too
    EXPECT_NEAR(run().clock().nowMs(), 29 * 1000.0 / 30, 1e-6);

    app.addEventListener(Event::EXITING, {&o, "x"}, [&](Event&) { ++exiting; });
    // A listener that prevents the default keeps the app running.
    app.stage().addEventListener(KeyboardEvent::KEY_DOWN, {&o, "k"}, [](Event& e) { e.preventDefault(); }, 100);
    app.key(Keys::BACK);
    EXPECT_TRUE(app.running());
    app.stage().removeEventListener(KeyboardEvent::KEY_DOWN, {&o, "k"});
    app.key(Keys::BACK);
    EXPECT_FALSE(app.running());
    EXPECT_EQ(exiting, 1);
}
