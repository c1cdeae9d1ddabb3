// Level 3 end to end on the headless player: the door of level 3, tools 1 and 2 over their targets,
// tool 3 into its zone and the side game played through by tapping the critters, the happy face,
// the win screen and the door of level 4; and the countdown that loses the level.
#include <gtest/gtest.h>

#include "game/code/AnimalSkin.h"
#include "game/code/Game3.h"
#include "game/code/SGame3.h"
#include "tests/e2e/TreatmentE2E.h"

namespace e2e {
namespace {

using engine::MovieClip;
using engine::Point;
using nimbleton::Game3;
using nimbleton::main;
using nimbleton::SGame3;

class Level3Test : public TreatmentE2E {
protected:
    std::shared_ptr<Game3> reach(int pet) { return std::dynamic_pointer_cast<Game3>(reachLevel(3, pet)); }
    engine::MovieClipPtr clip(Game3& g, const std::string& name) { return g.child<MovieClip>(name); }
    void useTool(Game3& g, int n, int targets) {
        auto tool = clip(g, "toolBt" + std::to_string(n));
        press(centre(tool));
        auto probe = n == 1 ? engine::DisplayObjectPtr(tool) : tool->getChildByName("rect");
        auto game = clip(g, "tool" + std::to_string(n) + "Game");
        for (int i = 1; i <= targets; ++i) {
            probeOver(tool, probe, centre(game->getChildByName("a" + std::to_string(i))));
            if (i == 3) shot("level3_e2e_tool" + std::to_string(n));
        }
        release();
    }
    // Taps the critters one by one as they bounce.
    bool playSideGame(SGame3& side) {
        for (int i = 0; i < 200 && side.count < 8; ++i) {
            std::shared_ptr<nimbleton::AnimalSkin> critter;
            for (auto& c : side.child<MovieClip>("con")->children())
                if ((critter = std::dynamic_pointer_cast<nimbleton::AnimalSkin>(c))) break;
            if (!critter) return false;
            Point at = centre(critter);
            h->player().tap(at.x, at.y);
            if (side.count == 4) shot("level3_e2e_sgame3_half");
        }
        return side.count == 8;  // eight needed
    }
};

TEST_F(Level3Test, WonWithTheThreeToolsAndTheDoorOfLevelFourOpens) {
    auto game = reach(2);
    ASSERT_TRUE(game);
    EXPECT_EQ(clip(*game, "pets")->currentFrame(), 2);
    shot("level3_e2e_start");
    useTool(*game, 1, 5);  // five targets
    useTool(*game, 2, 8);  // eight targets
    EXPECT_EQ(game->tool1Count, 5);
    EXPECT_EQ(game->tool2Count, 8);
    EXPECT_EQ(game->totalCount, 2);

    press(centre(clip(*game, "toolBt3")));
    move({400, 500});
    move(centre(clip(*game, "tool3Box")));
    EXPECT_TRUE(game->tool3Working());
    frames(12);
    shot("level3_e2e_tool3_working");
    release();
    ASSERT_TRUE(h->runUntil([&] { return game->getChildByName("SGame3") != nullptr; }, 60));
    auto side = std::dynamic_pointer_cast<SGame3>(game->getChildByName("SGame3"));
    frames(15);
    shot("level3_e2e_sgame3");
    ASSERT_TRUE(playSideGame(*side));
    EXPECT_EQ(game->totalCount, 3);
    EXPECT_TRUE(game->ended());
    frames(30);
    shot("level3_e2e_sgame3_done");
    // The pet is happy behind the side game; the win screen comes 2 seconds after the third part.
    ASSERT_TRUE(nextDoor());
    EXPECT_EQ(main::levelId, 4);
    frames(40);
    shot("level3_e2e_door4");
    tapAfterMask("gameLayer.DoorSkin.ms.d4");
    EXPECT_TRUE(waitFor("Game4", 90));
}

TEST_F(Level3Test, LostWhenTheCountdownRunsOut) {
    auto game = reach(1);
    ASSERT_TRUE(game);
    useTool(*game, 1, 3);  // part way
    seconds(116);
    ASSERT_TRUE(screen("Game3"));
    ASSERT_TRUE(h->runUntil([&] { return game->totalTimes == 1; }, 90));
    EXPECT_EQ(shownTime(*game), "00:01");
    shot("level3_e2e_last_second");
    ASSERT_TRUE(h->runUntil([&] { return screen("FailSkin") != nullptr; }, 40));
    EXPECT_EQ(game->tool1Count, 3);
    frames(31);
    shot("level3_e2e_lost");
    ASSERT_TRUE(backToDoorOne());
    EXPECT_EQ(main::levelId, 1);
}

}  // namespace
}  // namespace e2e
