// The shell end to end on the headless player: start-up and preloader timing, what holds the
// cover, the road from the cover through the pet choice and the doors to the loading screen and
// level 1, the result screens, the pause panel, and the music choices.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "game/boot/BootUp.h"
#include "game/code/DoorSkin.h"
#include "game/code/LdSkin.h"
#include "game/code/MRoleSkin.h"
#include "game/code/SoundPlayControl.h"
#include "game/leave/LeaveUi.h"
#include "game/promotion/VelMora.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using engine::MovieClip;
using nimbleton::main;

class ShellFlowTest : public ShellE2E {};

TEST_F(ShellFlowTest, AFreshStartReachesTheCoverAboutFiveSecondsAfterConsent) {
    startGame();
    h->player().frames(1);
    ASSERT_TRUE(main::instanse);
    EXPECT_EQ(shell().currentFrame(), 1);
    double consentAt = -1;
    std::string lastText;
    bool musicBeforeCover = false;
    ASSERT_TRUE(h->runUntil(
        [&] {
            if (consentAt < 0 && nimbleton::BootUp::exists() && nimbleton::BootUp::instance().isInit())
                consentAt = now();
            if (shell().bar_content()) lastText = barText();
            if (screen("KcSkin")) return true;
            musicBeforeCover |= h->sound().isPlaying("BGM");
            return false;
        },
        400));
    ASSERT_GE(consentAt, 0);
    double coverAt = now();
    EXPECT_NEAR(coverAt - consentAt, 5000, 70);  // 120 frames of bar, then the first 1-second check
    EXPECT_EQ(lastText, "100%");
    EXPECT_EQ(shell().frameLoaded, 120);
    EXPECT_EQ(shell().totalFrameToLoad, 120);
    EXPECT_EQ(shell().interstitialSkip, 1);
    EXPECT_FALSE(shell().preloaderActive);
    EXPECT_EQ(shell().currentFrame(), 2);
    EXPECT_FALSE(musicBeforeCover);
    ASSERT_TRUE(h->sound().isPlaying("BGM"));
    EXPECT_EQ(h->sound().lastPlay("BGM")->loops, 1000);
    EXPECT_EQ(main::levelId, 1);
}

TEST_F(ShellFlowTest, TheStartUpScriptRunAgainMakesNothingTwice) {
    startGame();
    h->player().frames(2);
    ASSERT_TRUE(main::instanse);
    auto* ad = shell().adMob.get();
    auto* leave = shell().leaveui.get();
    ASSERT_TRUE(ad);
    ASSERT_TRUE(leave);
    shell().gotoAndStop(1);  // frame 1 shown again: the start-up script runs again
    h->player().frames(1);
    EXPECT_EQ(shell().adMob.get(), ad);
    EXPECT_EQ(shell().leaveui.get(), leave);
    // Each promotion event reaches the shell once.
    engine::LogCapture logs;
    nimbleton::VelMora::DISPACHER().dispatchEvent("moreAppsClicked");
    const std::string line = " +[EVENT]:moreAppsClicked";
    std::size_t first = logs.text().find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(logs.text().find(line, first + 1), std::string::npos);
    EXPECT_TRUE(shell().VelMoraOutClick);
}

TEST_F(ShellFlowTest, TheCoverWaitsForTheTimerTheBackgroundAndTheResumePanel) {
    enum Hold { Timer, Background, ResumePanel };
    for (Hold hold : {Timer, Background, ResumePanel}) {
        SCOPED_TRACE(hold);
        startGame();
        frames(10);
        if (hold == Timer) shell().timerPreloader->stop();
        if (hold == Background) h->player().background();
        if (hold == ResumePanel) shell().leaveui->resumeOn = true;
        frames(240);  // 8 s: the bar is long full
        EXPECT_FALSE(shell().preloaderRunning());
        EXPECT_FALSE(screen("KcSkin"));
        EXPECT_EQ(shell().currentFrame(), 1);
        if (hold == Timer) {
            EXPECT_TRUE(shell().preloaderActive);
            shell().timerPreloader->start();
        }
        if (hold == Background) h->player().foreground();
        if (hold == ResumePanel) shell().leaveui->resumeOn = false;
        double released = now();
        ASSERT_TRUE(waitFor("KcSkin", 200));
        // The next 1-second check after the release (the timer needs its own 4 seconds first).
        EXPECT_LE(now() - released, hold == Timer ? 5050 : 1050);
        h.reset();
    }
}

TEST_F(ShellFlowTest, CoverPetChoiceDoorsLoadingAndLevelOne) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    // For a second after a switch the mask takes every press.
    frames(5);
    ASSERT_TRUE(h->player().tap("gameLayer.KcSkin.playBt"));
    frames(1);
    EXPECT_TRUE(screen("KcSkin"));
    tapAfterMask("gameLayer.KcSkin.playBt");
    ASSERT_TRUE(waitFor("MRoleSkin", 2));
    EXPECT_FALSE(screen("KcSkin"));

    // The highlight follows the last pet pressed.
    auto pets = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen("MRoleSkin"));
    auto rect = pets->child<MovieClip>("choiseRect");
    EXPECT_FALSE(rect->visible);
    tapAfterMask("gameLayer.MRoleSkin.pet2");
    EXPECT_TRUE(rect->visible);
    EXPECT_EQ(rect->currentFrame(), 2);
    ASSERT_TRUE(h->player().tap("gameLayer.MRoleSkin.pet3"));
    EXPECT_EQ(rect->currentFrame(), 3);
    EXPECT_EQ(nimbleton::MRoleSkin::petId, 3);
    ASSERT_TRUE(h->player().tap("gameLayer.MRoleSkin.playBt"));
    EXPECT_EQ(main::petId, 3);
    ASSERT_TRUE(waitFor("DoorSkin", 2));

    // The hand points at door 1; a wrong door sounds the error and shakes, and does not open.
    auto doors = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen("DoorSkin"));
    EXPECT_DOUBLE_EQ(doors->getChildByName("handMc")->x, -519.8);
    auto d1 = std::dynamic_pointer_cast<MovieClip>(doors->findPath("ms.d1"));
    auto d3 = std::dynamic_pointer_cast<MovieClip>(doors->findPath("ms.d3"));
    double home = d3->x;
    tapAfterMask("gameLayer.DoorSkin.ms.d3");
    EXPECT_TRUE(h->sound().isPlaying("ErrorSound"));
    EXPECT_EQ(d3->currentFrame(), 1);
    // ... and a short shake: the door moves, then stands where it stood.
    double farthest = 0;
    for (int i = 0; i < 6; ++i) {
        frames(1);
        farthest = std::max(farthest, std::abs(d3->x - home));
    }
    EXPECT_GT(farthest, 3);
    frames(24);
    EXPECT_DOUBLE_EQ(d3->x, home);
    EXPECT_TRUE(screen("DoorSkin"));
    double opened = now();
    ASSERT_TRUE(h->player().tap("gameLayer.DoorSkin.ms.d1"));
    EXPECT_TRUE(h->sound().isPlaying("DoorSound"));
    EXPECT_FALSE(h->sound().isPlaying("ErrorSound"));  // one effect at a time
    EXPECT_EQ(d1->currentFrame(), d1->totalFrames());
    // A second press on the open door does nothing more.
    ASSERT_TRUE(h->player().tap("gameLayer.DoorSkin.ms.d1"));
    EXPECT_EQ(h->sound().playCount("DoorSound"), 1u);
    ASSERT_TRUE(h->runUntil([&] { return !screen("DoorSkin"); }, 30));
    EXPECT_NEAR(now() - opened, 500, 34);
    // Without an interstitial the loading screen leads on at once and takes itself away.
    EXPECT_EQ(nimbleton::LdSkin::adCounter, 1);
    EXPECT_TRUE(screen("Game1"));
    EXPECT_EQ(StandInGame::made, 1);
    frames(2);
    EXPECT_FALSE(screen("LdSkin"));
    EXPECT_EQ(layer()->numChildren(), 1);
}

TEST_F(ShellFlowTest, PlayBeforeAnyChoiceTakesThePuppyAndALaterScreenTakesTheRememberedPet) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    screen("KcSkin")->removeFromParent();
    shell().addGameContent("MRoleSkin");
    tapAfterMask("gameLayer.MRoleSkin.playBt");
    EXPECT_EQ(main::petId, 1);  // never pet 0: the games show a real pet
    ASSERT_TRUE(waitFor("DoorSkin", 2));
    screen("DoorSkin")->removeFromParent();
    shell().addGameContent("MRoleSkin");
    tapAfterMask("gameLayer.MRoleSkin.pet2");
    ASSERT_TRUE(h->player().tap("gameLayer.MRoleSkin.playBt"));
    EXPECT_EQ(main::petId, 2);
    // A new pet choice shows its highlight as drawn; play without a new choice keeps pet 2.
    screen("DoorSkin")->removeFromParent();
    main::petId = 0;  // as a game's home button leaves it
    shell().addGameContent("MRoleSkin");
    auto pets = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen("MRoleSkin"));
    EXPECT_FALSE(pets->getChildByName("choiseRect")->visible);
    tapAfterMask("gameLayer.MRoleSkin.playBt");
    EXPECT_EQ(main::petId, 2);
}

TEST_F(ShellFlowTest, WinRaisesTheLevelFailStartsAgainAtDoorOne) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    screen("KcSkin")->removeFromParent();
    shell().addGameContent("WinSkin");
    EXPECT_TRUE(h->sound().isPlaying("LevelUpSound"));
    tapAfterMask("gameLayer.WinSkin.nextBt");
    EXPECT_EQ(main::levelId, 2);
    ASSERT_TRUE(waitFor("DoorSkin", 2));
    EXPECT_FALSE(screen("WinSkin"));
    auto doors = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen("DoorSkin"));
    EXPECT_DOUBLE_EQ(doors->getChildByName("handMc")->x, -227);
    tapAfterMask("gameLayer.DoorSkin.ms.d3");
    EXPECT_TRUE(h->sound().isPlaying("ErrorSound"));
    ASSERT_TRUE(h->player().tap("gameLayer.DoorSkin.ms.d2"));
    ASSERT_TRUE(waitFor("Game2", 20));  // the room of level 2 or its stand-in

    screen("Game2")->removeFromParent();
    shell().addGameContent("FailSkin");
    EXPECT_TRUE(h->sound().isPlaying("FailSound"));
    tapAfterMask("gameLayer.FailSkin.replayBt");
    EXPECT_EQ(main::levelId, 1);
    ASSERT_TRUE(waitFor("DoorSkin", 2));
    doors = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen("DoorSkin"));
    EXPECT_DOUBLE_EQ(doors->getChildByName("handMc")->x, -519.8);
    tapAfterMask("gameLayer.DoorSkin.ms.d2");
    EXPECT_TRUE(screen("DoorSkin"));
    ASSERT_TRUE(h->player().tap("gameLayer.DoorSkin.ms.d1"));
    ASSERT_TRUE(waitFor("Game1", 20));
}

TEST_F(ShellFlowTest, PauseOpensOnceAndClosesAndTheGameUnderItPausesAndGoesOn) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    screen("KcSkin")->removeFromParent();
    shell().addGameContent("Game1");
    auto pause = shell().pauseBt();
    tapAfterMask("pauseBt");
    EXPECT_EQ(pause->currentFrame(), 2);
    ASSERT_TRUE(h->player().tap("pauseBt"));
    EXPECT_EQ(shell().remindLayer()->numChildren(), 1);
    EXPECT_EQ(StandInGame::pauses, 2);  // made and init: the same effect twice
    frames(2);
    ASSERT_TRUE(h->player().tap("remindLayer.PauseSkin.playBt"));
    EXPECT_EQ(shell().remindLayer()->numChildren(), 0);
    EXPECT_EQ(pause->currentFrame(), 1);
    EXPECT_EQ(StandInGame::continues, 1);
    EXPECT_TRUE(screen("Game1"));
    // It opens again afterwards.
    ASSERT_TRUE(h->player().tap("pauseBt"));
    EXPECT_EQ(shell().remindLayer()->numChildren(), 1);
}

TEST_F(ShellFlowTest, TheMusicButtonWinsOverEveryRequestToTurnMusicOn) {
    startGame();
    frames(10);
    // On the start-up frame the music stays off whatever is asked.
    nimbleton::SoundPlayControl::playSoundMethod("bg", "BGM");
    shell().activateSound(true);
    EXPECT_FALSE(h->sound().isPlaying("BGM"));
    ASSERT_TRUE(waitFor("KcSkin"));
    ASSERT_TRUE(h->sound().isPlaying("BGM"));
    tapAfterMask("musicBt");
    EXPECT_EQ(shell().musicBt()->currentFrame(), 2);
    EXPECT_FALSE(h->sound().isPlaying("BGM"));
    shell().activateSound(true);
    EXPECT_FALSE(h->sound().isPlaying("BGM"));
    // A promotion link followed and back: still no music.
    nimbleton::VelMora::DISPACHER().dispatchEvent(nimbleton::VelMora::MOREAPPS_CLICKED);
    h->player().background();
    h->player().foreground();
    EXPECT_FALSE(h->sound().isPlaying("BGM"));
    h->player().tap(640, 384);  // the resume panel
    EXPECT_FALSE(shell().leaveui->resumeOn);
    EXPECT_FALSE(h->sound().isPlaying("BGM"));
    ASSERT_TRUE(h->player().tap("musicBt"));
    EXPECT_EQ(shell().musicBt()->currentFrame(), 1);
    EXPECT_TRUE(h->sound().isPlaying("BGM"));
}

TEST_F(ShellFlowTest, APromotionLinkTurnsTheMusicOffUntilTheAppComesBack) {
    struct Case {
        const char* event;
        bool resumePanelOnReturn;
        bool musicAfter;
    };
    for (Case c : {Case{nimbleton::VelMora::MOREAPPS_CLICKED, false, true},
                   Case{nimbleton::VelMora::BANNER_CLICKED, false, true},
                   Case{nimbleton::VelMora::BANNER_CLICKED, true, false}}) {
        SCOPED_TRACE(std::string(c.event) + (c.resumePanelOnReturn ? " with the resume panel" : ""));
        startGame();
        ASSERT_TRUE(waitFor("KcSkin"));
        engine::LogCapture logs;
        nimbleton::VelMora::DISPACHER().dispatchEvent(c.event);
        EXPECT_TRUE(logs.contains(std::string(" +[EVENT]:") + c.event));
        EXPECT_TRUE(shell().VelMoraOutClick);
        EXPECT_FALSE(h->sound().isPlaying("BGM"));
        h->player().background();
        shell().leaveui->resumeOn = c.resumePanelOnReturn;
        h->player().foreground();
        EXPECT_EQ(h->sound().isPlaying("BGM"), c.musicAfter);
        EXPECT_FALSE(shell().VelMoraOutClick);
        h.reset();
    }
    // The more-games list closed after a link: music back, banner shown again.
    startGame();
    ASSERT_TRUE(waitFor("KcSkin"));
    tapAfterMask("gameLayer.KcSkin.moreBt");
    EXPECT_FALSE(shell().adMob->bannerVisible());
    nimbleton::VelMora::DISPACHER().dispatchEvent(nimbleton::VelMora::MOREAPPS_CLICKED);
    nimbleton::VelMora::DISPACHER().dispatchEvent(nimbleton::VelMora::MOREAPPS_DISMISSED);
    EXPECT_TRUE(h->sound().isPlaying("BGM"));
    EXPECT_TRUE(shell().adMob->bannerVisible());
}

TEST_F(ShellFlowTest, TheBrandIntroPlayButtonOpensTheCoverAndStartsTheMusic) {
    startGame();
    ASSERT_TRUE(waitFor("KcSkin"));
    screen("KcSkin")->removeFromParent();
    nimbleton::SoundPlayControl::stopSoundMethod("bg");
    // The intro sits in a holder of its own, which its play button takes away with it.
    auto holder = engine::run().library().createAs<engine::DisplayObjectContainer>("BrandIntroHolder");
    ASSERT_TRUE(holder);
    holder->name = "introHolder";
    layer()->addChild(holder);
    auto intro = holder->child<MovieClip>("intro");
    intro->gotoAndPlay(270);
    frames(40);  // the mask of the cover's switch is gone too
    EXPECT_EQ(intro->currentFrame(), 279);
    ASSERT_TRUE(h->player().tap("gameLayer.introHolder.intro.play_btn"));
    EXPECT_FALSE(holder->parent());
    EXPECT_TRUE(screen("KcSkin"));
    EXPECT_TRUE(h->sound().isPlaying("BGM"));
}

}  // namespace
}  // namespace e2e
