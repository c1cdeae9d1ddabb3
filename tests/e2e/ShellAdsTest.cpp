// With the simulated ads network: the cover asks for an interstitial on every play, the loading
// screen on the 3rd, 6th ... of a run; both wait with the music off and the resume panel held back
// while the loading clip fills, the test ad covers the game, and they go on when it closes or fails.
// A request made in the background does not leave the loading screen waiting.
#include <gtest/gtest.h>

#include "game/code/LdSkin.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using nimbleton::main;

class ShellAdsTest : public ShellE2E {
protected:
    void SetUp() override { ads = std::make_shared<SimulatedAds>(adsSdk); }
    // From any screen: the doors of the level, the right door, and the 0.5 s until the loading screen.
    void throughTheDoor(int level) {
        for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
        main::levelId = level;
        shell().addGameContent("DoorSkin");
        tapAfterMask("gameLayer.DoorSkin.ms.d" + std::to_string(level));
        frames(16);
    }
    engine::DisplayObjectPtr onStage(const std::string& name) {
        return h->app().stage().getChildByName(name);
    }
    std::shared_ptr<SimulatedAds> ads;
};

TEST_F(ShellAdsTest, TheCoverShowsTheLoadingClipThenTheTestAdAndGoesOnWhenItEnds) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    ASSERT_TRUE(shell().adMob->isSupported());
    ASSERT_TRUE(shell().rateBox);  // made only where ads work
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "failed");
        if (!screen("KcSkin")) {
            for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
            shell().addGameContent("KcSkin");
        }
        int shownBefore = ads->shown();
        frames(31);
        auto play = h->player().find("gameLayer.KcSkin.playBt");
        ASSERT_TRUE(play);
        auto at = play->getBounds(nullptr);
        h->player().tap(at.x + at.width / 2, at.y + at.height / 2);
        auto clip = onStage("loadingMessageAd");
        ASSERT_TRUE(clip);
        EXPECT_TRUE(shell().preloaderActive);
        EXPECT_FALSE(h->sound().isPlaying("BGM"));
        // The clip covers the cover: a second press there asks for nothing more.
        EXPECT_FALSE(shell().visible);
        h->player().tap(at.x + at.width / 2, at.y + at.height / 2);
        EXPECT_EQ(onStage("loadingMessageAd"), clip);
        frames(30);
        EXPECT_TRUE(screen("KcSkin"));
        EXPECT_FALSE(screen("MRoleSkin"));
        if (closed) {
            frames(60);  // the bar is full after 3 s: the test ad covers everything
            EXPECT_EQ(ads->shown(), shownBefore + 1);
            auto top = h->app().stage().children().back();
            EXPECT_EQ(top->name, "testAdMc");
            EXPECT_TRUE(screen("KcSkin"));
        }
        ads->answer(closed);
        EXPECT_FALSE(screen("KcSkin"));
        EXPECT_TRUE(screen("MRoleSkin"));
        EXPECT_FALSE(shell().preloaderActive);
        EXPECT_TRUE(h->sound().isPlaying("BGM"));
        EXPECT_FALSE(shell().adMob->hasEventListener(nimbleton::AdMobController::SCREEN_DISMISSED));
        frames(70);  // the loading clip and the black cover fade within two seconds
        EXPECT_FALSE(onStage("loadingMessageAd"));
        EXPECT_FALSE(onStage("transitionRec"));
        EXPECT_FALSE(onStage("testAdMc"));
        EXPECT_TRUE(shell().visible);
        frames(20);  // the next interstitial has loaded
    }
}

TEST_F(ShellAdsTest, LoadingScreensAskOnTheThirdAndSixthTime) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    std::vector<int> asked;
    for (int n = 1; n <= 6; ++n) {
        int level = (n - 1) % 3 + 1;
        throughTheDoor(level);
        EXPECT_EQ(nimbleton::LdSkin::adCounter, n);
        if (onStage("loadingMessageAd")) {
            asked.push_back(n);
            // Waiting: the loading screen stays on view, the level is not open yet.
            EXPECT_TRUE(screen("LdSkin"));
            EXPECT_TRUE(screen("LdSkin")->visible);
            EXPECT_FALSE(screen("Game" + std::to_string(level)));
            EXPECT_TRUE(shell().preloaderActive);
            if (n == 3) frames(95);  // the ad opens
            ads->answer(n == 3);
            EXPECT_FALSE(shell().preloaderActive);
        }
        EXPECT_TRUE(screen("Game" + std::to_string(level))) << n;
        frames(70);
        EXPECT_FALSE(screen("LdSkin")) << n;
    }
    EXPECT_EQ(asked, (std::vector<int>{3, 6}));
    EXPECT_EQ(ads->shown(), 1);
}

TEST_F(ShellAdsTest, ALoadingScreenThatAskedInTheBackgroundGoesOnWhenTheAppComesBack) {
    startWithStandInLevel1();
    ASSERT_TRUE(waitFor("KcSkin"));
    nimbleton::LdSkin::adCounter = 2;  // the next loading screen asks
    for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
    main::levelId = 1;
    shell().addGameContent("DoorSkin");
    tapAfterMask("gameLayer.DoorSkin.ms.d1");
    h->player().background();  // within the door's half second
    frames(16);
    EXPECT_EQ(nimbleton::LdSkin::adCounter, 3);
    EXPECT_TRUE(screen("LdSkin"));
    EXPECT_FALSE(onStage("loadingMessageAd"));  // the controller stays silent in the background
    // The door had not asked for an interstitial yet, so the resume panel came up.
    EXPECT_TRUE(shell().leaveui->resumeOn);
    frames(300);
    EXPECT_FALSE(screen("Game1"));
    EXPECT_EQ(ads->shown(), 0);
    h->player().foreground();
    EXPECT_TRUE(screen("Game1"));
    EXPECT_FALSE(shell().preloaderActive);
}

}  // namespace
}  // namespace e2e
