// With an ads SDK that works: the cover asks for an interstitial on every play, the loading screen
// on the 3rd, 6th ... of a run, both wait for the first answer with the music off and the resume
// panel held back, and a request made in the background does not leave the loading screen waiting.
#include <gtest/gtest.h>

#include "game/code/LdSkin.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using nimbleton::main;

class ShellAdsTest : public ShellE2E {
protected:
    void SetUp() override {
        ads = std::make_shared<SimulatedAds>();
        nimbleton::AdMobController::installSdk(ads);
    }
    // From any screen: the doors of the level, the right door, and the 0.5 s until the loading screen.
    void throughTheDoor(int level) {
        for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
        main::levelId = level;
        shell().addGameContent("DoorSkin");
        tapAfterMask("gameLayer.DoorSkin.ms.d" + std::to_string(level));
        frames(16);
    }
    std::shared_ptr<SimulatedAds> ads;
};

TEST_F(ShellAdsTest, TheCoverWaitsForItsInterstitialWithTheMusicOff) {
    StandInLevel1 level1;
    startGame();
    ASSERT_TRUE(waitFor("KcSkin"));
    ASSERT_TRUE(shell().adMob->isSupported());
    ASSERT_TRUE(shell().rateBox);  // made only where ads work
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "failed");
        if (!screen("KcSkin")) {
            for (auto& c : std::vector<engine::DisplayObjectPtr>(layer()->children())) c->removeFromParent();
            shell().addGameContent("KcSkin");
        }
        int before = ads->requests;
        tapAfterMask("gameLayer.KcSkin.playBt");
        EXPECT_EQ(ads->requests, before + 1);
        EXPECT_TRUE(shell().preloaderActive);
        EXPECT_FALSE(h->sound().isPlaying("BGM"));
        // A second press while waiting asks for nothing more.
        ASSERT_TRUE(h->player().tap("gameLayer.KcSkin.playBt"));
        EXPECT_EQ(ads->requests, before + 1);
        frames(30);
        EXPECT_TRUE(screen("KcSkin"));
        EXPECT_FALSE(screen("MRoleSkin"));
        ads->answer(closed);
        EXPECT_FALSE(screen("KcSkin"));
        EXPECT_TRUE(screen("MRoleSkin"));
        EXPECT_FALSE(shell().preloaderActive);
        EXPECT_TRUE(h->sound().isPlaying("BGM"));
        EXPECT_FALSE(shell().adMob->hasEventListener(nimbleton::AdMobController::SCREEN_DISMISSED));
    }
}

TEST_F(ShellAdsTest, LoadingScreensAskOnTheThirdAndSixthTime) {
    StandInLevel1 level1;
    startGame();
    ASSERT_TRUE(waitFor("KcSkin"));
    std::vector<int> asked;
    for (int n = 1; n <= 6; ++n) {
        int level = (n - 1) % 3 + 1;
        int before = ads->requests;
        throughTheDoor(level);
        EXPECT_EQ(nimbleton::LdSkin::adCounter, n);
        if (ads->requests > before) {
            asked.push_back(n);
            // Waiting: the loading screen stays on view, the level is not open yet.
            EXPECT_TRUE(screen("LdSkin"));
            EXPECT_TRUE(screen("LdSkin")->visible);
            EXPECT_FALSE(screen("Game" + std::to_string(level)));
            EXPECT_TRUE(shell().preloaderActive);
            ads->answer(n == 3);
            EXPECT_FALSE(shell().preloaderActive);
        }
        EXPECT_TRUE(screen("Game" + std::to_string(level))) << n;
        frames(2);
        EXPECT_FALSE(screen("LdSkin")) << n;
    }
    EXPECT_EQ(asked, (std::vector<int>{3, 6}));
}

TEST_F(ShellAdsTest, ALoadingScreenThatAskedInTheBackgroundGoesOnWhenTheAppComesBack) {
    StandInLevel1 level1;
    startGame();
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
    EXPECT_EQ(ads->requests, 0);  // the controller stays silent in the background
    // The door had not asked for an interstitial yet, so the resume panel came up.
    EXPECT_TRUE(shell().leaveui->resumeOn);
    frames(300);
    EXPECT_FALSE(screen("Game1"));
    h->player().foreground();
    EXPECT_TRUE(screen("Game1"));
    EXPECT_FALSE(shell().preloaderActive);
}

}  // namespace
}  // namespace e2e
