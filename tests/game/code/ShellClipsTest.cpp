// The drawn clip kinds and the small shell clips: their frame actions, the music note's life, the
// children operations and the web link.
#include <gtest/gtest.h>

#include "ShellTestApp.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/TestBrowser.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "game/boot/BootUp.h"
#include "game/settings/Settings.h"
#include "game/code/ChildrenMethod.h"
#include "game/code/MUSICMc.h"
#include "game/code/PigIco.h"
#include "game/code/main.h"
#include "game/leave/ParentsGateOut.h"

namespace nimbleton::testing {
namespace {

using engine::MovieClip;

// These tests put drawn clips on the stage of the headless app, step it frame by frame and check
// what the clips' own frame actions leave behind: the current frame, visibility, children and
// opened links. Time passes only through frames(), so a clip's first-frame action has not been
// checked until a step has run. Presses go through the app's pointer input rather than straight to
// a listener, so what lies under the point matters. The browser and device are shared through
// engine::run(), and a test that installs them takes them out again.
class ShellClipsTest : public ShellTestApp {
protected:
    // Each clip gets a holder of its own, so one that hides its parent hides just that sprite and
    // leaves the other clips alone. A missing symbol is a non-fatal failure and returns null, so a
    // caller that goes on to use the clip should assert first.
    std::shared_ptr<MovieClip> onStage(const std::string& name) {
        auto holder = std::make_shared<engine::Sprite>();
        app->stage().addChild(holder);
        auto clip = make<MovieClip>(name);
        EXPECT_TRUE(clip) << name;
        if (clip) holder->addChild(clip);
        return clip;
    }
    // Down and up land on the centre of the object's bounds with no frame between them, so the
    // object must already be placed where it is to be pressed.
    void press(const engine::DisplayObjectPtr& o) {
        auto b = o->getBounds(nullptr);
        app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    }
};

// One row per clip kind. A row with a single frame skips the playing part of the test, so its
// stopsAt, hiddenAtStop and parentHidden are not compared.
struct KindCase {
    const char* symbol;
    int frames;         // the symbol's length
    int stopsAt;        // where a clip that plays from frame 2 stops
    bool hiddenAtStop;  // the clip hides itself there
    bool parentHidden;  // ... or its parent
};

TEST_F(ShellClipsTest, ClipKindsStopAndHideWhereTheScreensRelyOnIt) {
    const KindCase cases[] = {
        {"BlinkEffectClip", 25, 1, true, false},  // the last frame goes back to 1, which hides it again
        {"BlinkEffectClip20", 20, 1, true, false}, {"VanishEffectClip", 7, 7, true, false},
        {"VanishEffectClip6", 6, 6, true, false},  {"TwoStageEffectClip", 57, 25, false, false},
        {"OneShotClip", 34, 34, false, false},     {"ParentHidingClip", 30, 30, false, true},
        {"HiddenPlayPanel", 1, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        auto clip = onStage(c.symbol);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->totalFrames(), c.frames);
        frames(1);  // the first frame's action
        // rfind with position 0 matches only at the start, so this is a prefix test that covers
        // both Blink clips.
        bool hidesOnFrame1 =
            std::string(c.symbol).rfind("Blink", 0) == 0 || std::string(c.symbol) == "HiddenPlayPanel";
        EXPECT_EQ(clip->visible, !hidesOnFrame1);
        if (c.frames > 1) {
            // Shown again by hand, because the Blink clips hid themselves on frame 1; a clip
            // hidden at the end must then have been hidden by the run from frame 2.
            clip->visible = true;
            clip->gotoAndPlay(2);
            // Enough steps to pass the end and settle: a clip of 25 frames needs 23 steps from
            // frame 2 to its last frame, and gets 27.
            frames(c.frames + 2);
            EXPECT_EQ(clip->currentFrame(), c.stopsAt);
            EXPECT_FALSE(clip->isPlaying());
            EXPECT_EQ(clip->visible, !c.hiddenAtStop);
            EXPECT_EQ(clip->parent()->visible, !c.parentHidden);
        }
    }
    // TwoStage goes on from its second stop to the end, where it hides.
    auto two = onStage("TwoStageEffectClip");
    // Frame 26 is the one after the first stop at 25. From there 31 steps reach frame 57, so the
    // 40 below leave a margin that shows it stays there.
    two->gotoAndPlay(26);
    frames(40);
    EXPECT_EQ(two->currentFrame(), 57);
    EXPECT_FALSE(two->visible);
    // OneShot's children ignore the pointer.
    auto one = onStage("OneShotClip");
    frames(1);
    EXPECT_FALSE(one->mouseChildren);
    // The hidden play panel holds its button.
    EXPECT_TRUE(onStage("HiddenPlayPanel")->getChildByName("playBt"));
}

TEST_F(ShellClipsTest, MusicNoteNeverShowsTheLastLookDriftsShrinksAndGoesAfterTwentyFramesAtHalfScale) {
    // A fixed seed makes the random looks and speeds of the notes the same on every run.
    main::seedRandom(7);
    auto holder = std::make_shared<engine::Sprite>();
    app->stage().addChild(holder);
    for (int i = 0; i < 40; ++i) {
        auto note = make<MUSICMc>("MUSICMc");
        ASSERT_TRUE(note);
        EXPECT_GE(note->currentFrame(), 1);
        EXPECT_LT(note->currentFrame(), note->totalFrames());
        EXPECT_GE(note->speedX(), 0);
        EXPECT_LT(note->speedX(), 5);
        EXPECT_FALSE(note->mouseEnabled);
        EXPECT_TRUE(note->glow.enabled);
        EXPECT_EQ(note->glow.color, 0xFFFF00u);
    }
    auto note = make<MUSICMc>("MUSICMc");
    note->scaleX = note->scaleY = 0.5;
    note->x = 100;
    note->y = 400;
    holder->addChild(note);
    int lived = 0;
    // The note takes itself off its holder when it is done; the cap of 100 ends the loop if it
    // never does. The local pointer keeps the note alive, so its glow and position can still be
    // read afterwards.
    while (note->parent() && lived < 100) {
        frames(1);
        ++lived;
    }
    EXPECT_NEAR(lived, 20, 1);
    EXPECT_FALSE(note->glow.enabled);
    EXPECT_GE(note->x, 100);
    EXPECT_LE(note->y, 400);
}

TEST_F(ShellClipsTest, ChildrenMethodStopsClipChildrenAndMakesThemTheTargetOfPresses) {
    auto doors = make<engine::DisplayObjectContainer>("DoorSkinDoors");
    ASSERT_TRUE(doors);
    auto d1 = doors->child<MovieClip>("d1");
    // Set playing first, so that childAllStop has a running clip to stop.
    d1->play();
    ChildrenMethod::childAllStop(*doors);
    ChildrenMethod::child_childrenMouseEnabled(*doors);
    for (auto& c : doors->children()) {
        auto mc = std::dynamic_pointer_cast<MovieClip>(c);
        ASSERT_TRUE(mc);
        EXPECT_FALSE(mc->isPlaying());
        EXPECT_FALSE(mc->mouseChildren);
    }
    app->stage().addChild(doors);
    auto b = d1->getBounds(nullptr);
    // With mouseChildren off, the hit resolves to the door itself and not to something drawn
    // inside it.
    EXPECT_EQ(app->stage().objectUnderPointer(b.x + b.width / 2, b.y + b.height / 2).get(), d1.get());
}

TEST_F(ShellClipsTest, WebLinkCarriesTheCampaignAndTheBrandIntroLinksUntilFrame230) {
    auto browser = std::make_shared<engine::TestBrowser>();
    engine::run().installBrowser(browser);
    auto device = std::make_shared<engine::TestDeviceInfo>();
    device->domain = "app#nimbleton";
    engine::run().installDevice(device);
    // The domain and the campaign go into the link as they are: neither the # nor the spaces are
    // escaped.
    const std::string url =
        Settings::siteUrl() + "?utm_source=app#nimbleton&utm_medium=game&utm_campaign=Orbello - Nimbleton";
    EXPECT_EQ(webLinkUrl(), url);

    auto pig = onStage("PigIco");
    pig->x = 200;
    pig->y = 200;
    frames(1);
    // Every link out waits for the grown-ups' check.
    auto pass = [] {
        // Answers the open gate with its own expected result. With no gate up it does nothing, so
        // a press that failed to ask shows up in the count of opened links.
        if (auto* gate = ParentsGateOut::current()) gate->answer(gate->result());
    };
    press(pig);
    ASSERT_TRUE(ParentsGateOut::current());
    EXPECT_TRUE(browser->opened().empty());
    pass();
    ASSERT_EQ(browser->opened().size(), 1u);
    EXPECT_EQ(browser->opened()[0].url, url);
    EXPECT_EQ(browser->opened()[0].window, "blank");

    auto intro = onStage("BrandIntroClip");
    ASSERT_TRUE(intro);
    intro->x = 640;
    intro->y = 384;
    EXPECT_EQ(intro->totalFrames(), 279);
    EXPECT_TRUE(intro->getChildByName("loaderbgMc"));
    frames(2);
    press(intro);
    pass();
    EXPECT_EQ(browser->opened().size(), 2u);
    // Ten steps from frame 225 carry the clip past 230 while it is still short of its end at 279.
    intro->gotoAndPlay(225);
    frames(10);
    press(intro);
    EXPECT_FALSE(ParentsGateOut::current());
    EXPECT_EQ(browser->opened().size(), 2u);  // no link from the clip itself after frame 230
    // Fifty more steps are enough to reach frame 279, where the clip stops and its buttons carry
    // the links instead.
    frames(50);
    EXPECT_EQ(intro->currentFrame(), 279);
    EXPECT_FALSE(intro->isPlaying());
    press(intro->getChildByName("more_btn"));
    pass();
    press(intro->getChildByName("logo_btn"));
    pass();
    EXPECT_EQ(browser->opened().size(), 4u);
    // Both are installed for the whole run, so they are removed here to keep them from later
    // tests.
    engine::run().installBrowser(nullptr);
    engine::run().installDevice(nullptr);
}

TEST_F(ShellClipsTest, PrivacyButtonHolderAsksTheGateForItsSettingsButton) {
    // The gate has to exist before the holder's first frame: BootUp::instance() throws until init
    // has run.
    BootUp::init();
    auto holder = onStage("PrivacyButtonHolder");
    frames(1);
    // The expected child count follows the library, so the test holds with or without the settings
    // button, be it a class or a drawn symbol.
    bool hasSettings = engine::run().library().hasClass("BtnConfigMc") ||
                       engine::run().library().hasSymbol("BtnConfigMc");
    EXPECT_EQ(holder->numChildren(), hasSettings ? 1 : 0);
}

}  // namespace
}  // namespace nimbleton::testing
