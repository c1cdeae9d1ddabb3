// Level 2 end to end on the headless player: the door of level 2, the thermometer and the cooling
// tool put on the pet, the side game played through by dragging its items, the eye tool and tool 4,
// the temperature kept in range by taking the cooling tool off and on, the win screen and door 3;
// and the fever left alone, which loses the level and sends the child back to door 1.
#include <gtest/gtest.h>

#include "game/code/Game2.h"
#include "game/code/SGame2.h"
#include "tests/e2e/TreatmentE2E.h"

namespace e2e {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::Point;
using nimbleton::Game2;
using nimbleton::main;
using nimbleton::SGame2;

class Level2Test : public TreatmentE2E {
protected:
    std::shared_ptr<Game2> reach(int pet) { return std::dynamic_pointer_cast<Game2>(reachLevel(2, pet)); }
    engine::MovieClipPtr clip(Game2& g, const std::string& name) { return g.child<MovieClip>(name); }
    static Point pet() { return {640, 450}; }
    // Takes the cooling tool off when it is getting cold and puts it on when it is getting hot.
    void keepInRange(Game2& g) {
        if (g.wenduSign && g.wendu <= 8)
            h->player().tap(centre(clip(g, "tool3")).x, centre(clip(g, "tool3")).y);
        else if (!g.wenduSign && g.wendu >= 26)
            drag(clip(g, "toolBt3"), pet());
    }
    DisplayObjectPtr itemOnScreen(SGame2& side, const std::string& name) {
        for (const char* strip : {"mc", "md"})
            for (auto& part : side.child<MovieClip>(strip)->children())
                if (auto pc = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(part))
                    for (auto& item : pc->children()) {
                        Point c = centre(item);
                        if (item->name == name && c.x > 100 && c.x < 1180) return item;
                    }
        return nullptr;
    }
    // Drags each item n onto its target con<n>, waiting for it to scroll into view.
    bool playSideGame(SGame2& side) {
        auto con = side.child<MovieClip>("con");
        for (int n = 1; n <= 6; ++n) {  // its six targets
            auto item = itemOnScreen(side, "wp" + std::to_string(n));
            for (int i = 0; !item && i < 600; ++i) {
                frames(1);
                item = itemOnScreen(side, "wp" + std::to_string(n));
            }
            if (!item) return false;
            press(centre(item));
            Point to = centre(con->getChildByName("con" + std::to_string(n)));
            move({to.x + 30, to.y + 80});
            move(to);
            if (n == 3) shot("level2_e2e_sgame2_drag");
            release();
        }
        return side.count == 6;
    }
};

TEST_F(Level2Test, WonWithTheFeverKeptInRangeAndTheNextDoorOpens) {
    auto game = reach(3);
    ASSERT_TRUE(game);
    EXPECT_EQ(clip(*game, "pets")->currentFrame(), 3);
    EXPECT_EQ(shownTime(*game), "01:59");
    shot("level2_e2e_start");

    drag(clip(*game, "toolBt1"), pet());
    ASSERT_TRUE(clip(*game, "pets")->getChildByName("tool1")->visible);
    // Measured and rising: put the cooling tool on while there is time for the side game.
    ASSERT_TRUE(h->runUntil([&] { return game->wendu == 26; }, 30 * 25));
    drag(clip(*game, "toolBt3"), pet());
    ASSERT_TRUE(game->wenduSign);
    shot("level2_e2e_cooling_on");

    h->player().tap(centre(clip(*game, "toolBt5")).x, centre(clip(*game, "toolBt5")).y);
    auto side = std::dynamic_pointer_cast<SGame2>(game->getChildByName("SGame2"));
    ASSERT_TRUE(side);
    frames(10);
    shot("level2_e2e_sgame2");
    ASSERT_TRUE(playSideGame(*side));
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_EQ(clip(*game, "toolBt5")->currentFrame(), 3);
    frames(30);
    shot("level2_e2e_sgame2_done");
    ASSERT_TRUE(h->player().tap("gameLayer.Game2.SGame2.closeBt"));
    EXPECT_EQ(game->getChildByName("SGame2"), nullptr);
    EXPECT_EQ(shownTime(*game), "0" + std::to_string(game->totalTimes / 60) + ":" +
                                    (game->totalTimes % 60 < 10 ? "0" : "") +
                                    std::to_string(game->totalTimes % 60));
    ASSERT_FALSE(game->ended());

    keepInRange(*game);
    // The eye tool over both eyes, its hit area first on one eye, then on the other.
    press(centre(clip(*game, "toolBt2")));
    auto tool2 = clip(*game, "tool2");
    auto hurt =
        clip(*game, "pets")->child<MovieClip>("pet")->child<MovieClip>("face1")->child<MovieClip>("eyeHurt");
    probeOver(tool2, tool2->getChildByName("rect"), centre(hurt->getChildByName("e1")));
    probeOver(tool2, tool2->getChildByName("rect"), centre(hurt->getChildByName("e2")));
    release();
    EXPECT_EQ(game->tool2Count, 2);
    EXPECT_EQ(game->totalCount, 2);
    keepInRange(*game);

    press(centre(clip(*game, "toolBt4")));
    auto tool4 = clip(*game, "tool4");
    for (int n = 1; n <= 5; ++n) {  // the five targets of tool 4
        probeOver(tool4, tool4->getChildByName("rect"),
                  centre(clip(*game, "tool4Game")->getChildByName("a" + std::to_string(n))));
        if (n == 3) shot("level2_e2e_tool4");
    }
    release();
    EXPECT_EQ(game->tool4Count, 5);
    EXPECT_TRUE(game->ended());
    frames(20);
    shot("level2_e2e_all_done");
    EXPECT_FALSE(screen("WinSkin"));
    ASSERT_TRUE(nextDoor());
    EXPECT_TRUE(game->disposed());
    EXPECT_EQ(main::levelId, 3);
    EXPECT_EQ(main::petId, 3);
    EXPECT_TRUE(h->sound().lastPlay("LevelUpSound").has_value());
    frames(40);
    shot("level2_e2e_door3");
}

TEST_F(Level2Test, TheFeverLeftAloneLosesAndTheChildGoesBackToDoorOne) {
    auto game = reach(1);
    ASSERT_TRUE(game);
    drag(clip(*game, "toolBt1"), pet());
    seconds(44);
    ASSERT_TRUE(screen("Game2"));
    EXPECT_EQ(game->wendu, 34);
    shot("level2_e2e_too_hot");
    ASSERT_TRUE(h->runUntil([&] { return screen("FailSkin") != nullptr; }, 40));
    EXPECT_EQ(game->wendu, 35);
    EXPECT_EQ(h->sound().playCount("WarnSound"), 15u);
    EXPECT_TRUE(h->sound().lastPlay("FailSound").has_value());
    frames(31);
    shot("level2_e2e_lost");
    ASSERT_TRUE(backToDoorOne());
    EXPECT_EQ(main::levelId, 1);
}

}  // namespace
}  // namespace e2e
