// The side games on a headless app: SGame1 over a real Game1, SGame2 and SGame3 reporting to a
// Game2 and a Game3 that are made but not set up (the side games over their games on stage follow
// in the tests of Game2 and Game3).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/MovieClip.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "game/code/AnimalSkin.h"
#include "game/code/CaoSkin.h"
#include "game/code/Game1.h"
#include "game/code/Game2.h"
#include "game/code/Game3.h"
#include "game/code/SGame1.h"
#include "game/code/SGame2.h"
#include "game/code/SGame3.h"
#include "game/code/main.h"
#include "tests/game/code/ShellTestApp.h"
#include "tools/play/Player.h"

namespace nimbleton {
namespace {

using engine::DisplayObjectPtr;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

// Holds a Game2 and a Game3 for the side games to report to. Neither gets init(), so the tests see
// just what a side game changes in them, such as totalCount and a tool button's frame.
class SideGameTest : public testing::ShellTestApp {
protected:
    void SetUp() override {
        ShellTestApp::SetUp();
        main::petId = 1;
        // A fixed seed before anything is made repeats the same random choices on each run.
        main::seedRandom(5);
        game2 = make<Game2>("Game2");
        game3 = make<Game3>("Game3");
        ASSERT_TRUE(game2 && game3);
        // SGame2 and SGame3 are made without being handed their game, so these static pointers
        // must already lead to the objects the tests look at.
        ASSERT_EQ(Game2::instanse, game2.get());
        ASSERT_EQ(Game3::instanse, game3.get());
    }
    // The derived fixtures drop their side game before calling this, so it goes before the game it
    // reports to.
    void TearDown() override {
        game2.reset();
        game3.reset();
        ShellTestApp::TearDown();
    }
    static Point centre(const DisplayObjectPtr& o) {
        engine::Rect b = o->getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // Presses without running a frame and leaves the release to the caller. With a moving item,
    // the point just computed is then still on it.
    void pressNow(Point p) { app->pointerDown(p.x, p.y); }
    void tap(Point p) {
        app->pointerDown(p.x, p.y);
        frames(1);
        app->pointerUp(p.x, p.y);
        frames(1);
    }
    void move(Point p) {
        app->pointerMove(p.x, p.y);
        frames(1);
    }
    // Writes a picture for a person to look at; the tests make no check on it. The folder lies
    // beside the generated files and is made if needed.
    std::string screenshot(const std::string& name) {
        auto* headless = dynamic_cast<engine::HeadlessBackend*>(&app->backend());
        std::string dir = std::string(NIMBLETON_GEN_DIR) + "/../screens";
        std::filesystem::create_directories(dir);
        play::Player player(*app, *headless, dir);
        return player.screenshot(name);
    }
    // Joins the three time fields in order. A field that isn't found adds nothing, so the
    // comparison with the full text fails.
    std::string shownTime(const engine::DisplayObjectContainer& game) const {
        std::string s;
        for (const char* n : {"timeTxt1", "timeTxt2", "timeTxt3"})
            if (auto tf = game.child<engine::TextField>(n)) s += tf->text();
        return s;
    }
    std::shared_ptr<Game2> game2;
    std::shared_ptr<Game3> game3;
};

// SGame1 opened from the side-game button of a Game1 on stage.
class SGame1Test : public SideGameTest {
protected:
    void SetUp() override {
        SideGameTest::SetUp();
        game = make<Game1>("Game1");
        ASSERT_TRUE(game);
        game->init();
        app->stage().addChild(game);
        frames(1);
        open();
    }
    // Side game first, then the Game1 that opened it, then the base with its app.
    void TearDown() override {
        side.reset();
        game.reset();
        SideGameTest::TearDown();
    }
    // Goes through the real button, so side is the object Game1 made itself. It can be called
    // again after closing and then picks up the new one.
    void open() {
        tap(centre(game->getChildByName("btSG")));
        side = game->sgame;
        ASSERT_TRUE(side);
        frames(31);  // the tufts slide into place
    }
    // Returns the tufts in display order and skips other children of con. It still works on a
    // closed side game, which the test of early closing uses.
    std::vector<std::shared_ptr<CaoSkin>> tufts() const {
        std::vector<std::shared_ptr<CaoSkin>> out;
        for (auto& c : side->child<MovieClip>("con")->children())
            if (auto t = std::dynamic_pointer_cast<CaoSkin>(c)) out.push_back(t);
        return out;
    }
    // Holds every tuft still so that only what a test moves can catch.
    void holdTufts() {
        for (auto& t : tufts()) {
            // Ends the tuft's own stepping, after which the tests call step() by hand and decide
            // when an overlap is looked at.
            t->removeE();
            t->gotoAndStop(1);
        }
    }
    // Shows the tuft's insect and brings the net over it.
    void netOverInsect(const std::shared_ptr<CaoSkin>& t) {
        // The frame has to be set first: the insect is a child that exists on some frames and not
        // on others, as frame 10 shows below.
        t->gotoAndStop(30);
        auto chong = t->getChildByName("chong");
        ASSERT_TRUE(chong);
        move(centre(chong));
    }
    std::shared_ptr<Game1> game;
    std::shared_ptr<SGame1> side;
};

TEST_F(SGame1Test, TuftsScrollAndWrapTheFastOneTwice) {
    auto all = tufts();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(side->child<MovieClip>("con")->currentFrame(), 1);
    for (auto& t : all) {
        EXPECT_TRUE(t->moving());
        // The aim is the net, the object a tuft tests its insect against.
        EXPECT_EQ(t->hitAim, side->getChildByName("tools"));
    }
    frames(60);  // some insects show by now
    screenshot("level1_sgame1");
    holdTufts();
    // One step moves by speedX, and CaoSkin2 takes two: from 100 the others would reach 95 and it
    // reaches 90. From -822 the move wraps to 470.5; CaoSkin2 then makes its second move from
    // there and ends at 465.5.
    struct Case {
        const char* cls;
        double from, to;
    } cases[] = {
        {"CaoSkin", 100, 95}, {"CaoSkin2", 100, 90}, {"CaoSkin3", -822, 470.5}, {"CaoSkin2", -822, 465.5}};
    for (auto& c : cases) {
        // Made apart from the side game and not put on the stage, so the single step() below is
        // its whole movement.
        auto t = make<CaoSkin>(c.cls);
        ASSERT_TRUE(t) << c.cls;
        t->speedX = -5;
        t->x = c.from;
        t->step();
        EXPECT_DOUBLE_EQ(t->x, c.to) << c.cls << " from " << c.from;
    }
}

TEST_F(SGame1Test, TheNetCatchesByOverlapEachTuftOnceAndATapOnlySwingsIt) {
    holdTufts();
    auto tools = side->child<MovieClip>("tools");
    // The net sits exactly at the pointer, which lets netOverInsect() place it with a plain move.
    move({300, 320});
    EXPECT_DOUBLE_EQ(tools->x, 300);
    EXPECT_DOUBLE_EQ(tools->y, 320);
    tap({300, 320});
    EXPECT_GT(tools->currentFrame(), 1);  // the swing
    EXPECT_EQ(sound->playCount("Sgame1Sound"), 1u);
    EXPECT_EQ(side->count, 0);
    // Time for the swing to run out and return to its first frame.
    frames(14);
    EXPECT_EQ(tools->currentFrame(), 1);

    auto t = tufts()[2];
    // The tufts have been stopped, so the net is set again as the aim; step() needs it to find an
    // overlap.
    t->hitAim = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(tools);
    t->gotoAndStop(10);  // no insect on this frame: nothing to catch
    move(centre(t));
    t->step();
    EXPECT_EQ(side->count, 0);
    netOverInsect(t);
    t->step();
    EXPECT_EQ(side->count, 1);
    // The flag marks the tuft as spent, and it goes back to its first frame and stops there. The
    // second overlap below must then leave the count at 1.
    EXPECT_TRUE(t->gameOver);
    EXPECT_EQ(t->currentFrame(), 1);
    EXPECT_FALSE(t->isPlaying());
    netOverInsect(t);  // the same tuft shows its insect again
    t->step();
    EXPECT_EQ(side->count, 1);
    // The bar slides to its new place, so its position is read once the movement is over.
    frames(20);
    EXPECT_NEAR(side->child<MovieClip>("bar")->getChildByName("bar")->x, 350.05,
                0.01);  // 402.75 - (402 - 138.5) / 5 * 1
}

TEST_F(SGame1Test, FifthCatchCompletesOnceAndASixthOnlyMovesTheBar) {
    // Counts directly instead of catching, as the catch itself has its own test. Four must not yet
    // report to the game.
    for (int i = 0; i < 4; ++i) side->addCount();
    EXPECT_EQ(game->totalCount, 0);
    side->addCount();
    auto bt = game->child<MovieClip>("btSG");
    EXPECT_EQ(bt->currentFrame(), 2);
    // The button turns to its done frame and takes no more presses, so a finished side game can't
    // be opened and counted again.
    EXPECT_FALSE(bt->mouseEnabled);
    EXPECT_EQ(game->totalCount, 1);
    EXPECT_EQ(sound->playCount("WorkDoneSound"), 1u);
    tap({300, 400});  // taps no longer swing the net
    EXPECT_EQ(sound->playCount("Sgame1Sound"), 0u);
    frames(5);
    // The tap took two frames and five more followed, so at 30 frames a second this comes well
    // inside the 15 frames before the closing scene. It raises count to 6 but must not report
    // again.
    side->addCount();  // within the 0.5 seconds
    EXPECT_EQ(side->count, 6);
    EXPECT_EQ(game->totalCount, 1);
    // Brings the total past the half second, when net and bar give way to goodMc and the tufts are
    // stopped.
    frames(16);
    EXPECT_NEAR(side->child<MovieClip>("bar")->getChildByName("bar")->x, 86.55,
                0.01);  // a sixth catch slides on: 402.75 - 52.7 * 6
    EXPECT_FALSE(side->child<MovieClip>("tools")->visible);
    auto good = side->child<MovieClip>("goodMc");
    EXPECT_TRUE(good->visible);
    EXPECT_TRUE(good->isPlaying());
    EXPECT_FALSE(side->child<MovieClip>("bar")->visible);
    for (auto& t : tufts()) {
        EXPECT_FALSE(t->moving());
        EXPECT_EQ(t->hitAim, nullptr);
    }
    frames(30);
    screenshot("level1_sgame1_done");
    tap(centre(side->getChildByName("closeBt")));
    EXPECT_TRUE(side->disposed());
    EXPECT_EQ(side->parent(), nullptr);
}

TEST_F(SGame1Test, ClosedEarlyItCountsNothingAndTheNextOneStartsFromZero) {
    side->addCount();
    side->addCount();
    tap(centre(side->getChildByName("closeBt")));
    EXPECT_TRUE(side->disposed());
    EXPECT_EQ(side->parent(), nullptr);
    // Closing has to stop the tufts itself; one left running would go on stepping for a side game
    // that is gone.
    for (auto& t : tufts()) EXPECT_FALSE(t->moving());
    EXPECT_EQ(game->totalCount, 0);
    EXPECT_EQ(game->child<MovieClip>("btSG")->currentFrame(), 1);
    // Keeps the first side game alive, so the next one can't get the same address and the
    // comparison below means something.
    auto first = side;
    frames(2);
    open();
    EXPECT_NE(side, first);
    EXPECT_EQ(side->count, 0);
    // The static pointer must follow to the new side game and not stay with the closed one.
    EXPECT_EQ(SGame1::instanse, side.get());
}

class SGame2Test : public SideGameTest {
protected:
    void SetUp() override {
        SideGameTest::SetUp();
        side = make<SGame2>("SGame2");
        ASSERT_TRUE(side);
        app->stage().addChild(side);
        // Set up after joining the stage, the other way round from Game1 above.
        side->init();
        frames(1);
    }
    void TearDown() override {
        side.reset();
        SideGameTest::TearDown();
    }
    // An item with this name that is well inside the screen now.
    DisplayObjectPtr itemOnScreen(const std::string& name) const {
        // Two strips, each of several parts, and the items inside the parts. The first one that
        // matches is returned, or null if none is in view now.
        for (const char* strip : {"mc", "md"})
            for (auto& part : side->child<MovieClip>(strip)->children())
                if (auto pc = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(part))
                    for (auto& item : pc->children()) {
                        Point c = centre(item);
                        // The margin of 80 on both sides of the 1280 wide stage leaves out items
                        // about to scroll away or barely in.
                        if (item->name == name && c.x > 80 && c.x < 1200) return item;
                    }
        return nullptr;
    }
    MovieClipPtr target(int n) const {
        return side->child<MovieClip>("con")->child<MovieClip>("con" + std::to_string(n));
    }
    // Waits for an item of that name to scroll into view, then drops it onto the target.
    void dragOnto(const std::string& item, const DisplayObjectPtr& onto) {
        auto it = itemOnScreen(item);
        // Gives up after 600 frames, 20 seconds at 30 frames a second, so a strip that stands
        // still fails the test instead of hanging it.
        for (int i = 0; !it && i < 600; ++i) {
            frames(1);
            it = itemOnScreen(item);
        }
        ASSERT_TRUE(it) << item;
        // Pressed in the same frame in which the item was found, because the strips carry it on
        // with the next one.
        pressNow(centre(it));
        frames(1);
        Point to = centre(onto);
        // Passes a point 40 left and 60 below first, so the drop follows a real movement and not a
        // single jump.
        move({to.x - 40, to.y + 60});
        move(to);
        app->pointerUp(to.x, to.y);
        frames(1);
    }
    std::shared_ptr<SGame2> side;
};

TEST_F(SGame2Test, AnItemFillsOnlyItsOwnTargetOnce) {
    screenshot("level1_sgame2");
    // A wrong target refuses the item: no count, no change of frame, and the carried picture is
    // gone after the release.
    dragOnto("wp3", target(4));
    EXPECT_EQ(side->count, 0);
    EXPECT_EQ(target(4)->currentFrame(), 1);
    EXPECT_FALSE(side->child<MovieClip>("mouseMc")->visible);
    dragOnto("wp3", target(3));
    EXPECT_EQ(side->count, 1);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(target(n)->currentFrame(), n == 3 ? 2 : 1) << n;
    EXPECT_EQ(sound->playCount("GoodSound"), 1u);
    dragOnto("wp3", target(3));  // a second item 3 on the filled target
    EXPECT_EQ(side->count, 1);
    EXPECT_FALSE(side->dragging());

    // This item has no target of its own, so pressing it must not start a drag at all.
    auto decoy = itemOnScreen("wp0");
    ASSERT_TRUE(decoy);
    pressNow(centre(decoy));
    frames(1);
    EXPECT_FALSE(side->dragging());
    EXPECT_FALSE(side->child<MovieClip>("mouseMc")->visible);
    app->pointerUp(app->stage().mouseX, app->stage().mouseY);
    frames(1);
}

TEST_F(SGame2Test, SixTargetsReportOnceStopTheStripsAndCloseShowsTheTime) {
    auto mouse = side->child<MovieClip>("mouseMc");
    auto item = itemOnScreen("wp2");
    ASSERT_TRUE(item);
    pressNow(centre(item));
    frames(1);
    EXPECT_TRUE(mouse->visible);
    // The carried picture has a frame for the item's number: wp2 shows frame 2.
    EXPECT_EQ(mouse->currentFrame(), 2);
    move({600, 600});
    EXPECT_NEAR(mouse->x, 600, 0.01);  // the picture follows the finger
    screenshot("level1_sgame2_drag");
    app->pointerUp(600, 600);
    frames(1);
    // Each item goes to the target of the same number. The strips keep running until the sixth, so
    // dragOnto() can wait for the next item.
    for (int n = 1; n <= 6; ++n) dragOnto("wp" + std::to_string(n), target(n));
    EXPECT_EQ(side->count, 6);
    EXPECT_EQ(game2->totalCount, 1);
    EXPECT_EQ(game2->child<MovieClip>("toolBt5")->currentFrame(), 3);  // told by the side game
    EXPECT_TRUE(side->child<MovieClip>("goodMc")->visible);
    // Read right after the sixth target; the same value ten frames later means the strips have
    // stopped.
    double stripX = side->child<MovieClip>("mc")->getChildByName("mc1")->x;
    frames(10);
    EXPECT_DOUBLE_EQ(side->child<MovieClip>("mc")->getChildByName("mc1")->x, stripX);
    frames(20);
    screenshot("level1_sgame2_done");
    // Set just before closing, so the text must come from the closing itself: 77 seconds are 1
    // minute and 17 seconds.
    game2->totalTimes = 77;
    tap(centre(side->getChildByName("closeBt")));
    EXPECT_TRUE(side->disposed());
    EXPECT_EQ(side->parent(), nullptr);
    EXPECT_EQ(shownTime(*game2), "01:17");  // closing shows the game's time
    EXPECT_EQ(game2->totalCount, 1);
}

// The leading part moves by 5 and the other is placed behind it by width and gap. For mc1 with
// limit -1133 the start is -1126: the first call gives -1131, still leading, and the second -1136,
// below the limit, which hands the lead to mc2.
TEST_F(SGame2Test, StripsHandTheLeadOverByTheirRules) {
    struct Case {
        const char *strip, *first, *second;
        bool firstLeads;
        double gap, limit;
    } cases[] = {{"mc", "mc1", "mc2", true, 10, -1133},
                 {"mc", "mc1", "mc2", false, 30, -1051},
                 {"md", "md1", "md2", true, 10, -1098},
                 {"md", "md1", "md2", false, 10, -1112}};
    for (auto& c : cases) {
        auto strip = side->child<MovieClip>(c.strip);
        auto lead = strip->getChildByName(c.firstLeads ? c.first : c.second);
        auto other = strip->getChildByName(c.firstLeads ? c.second : c.first);
        // A reference into the side game, because the test both sets who leads and reads back who
        // does afterwards. Each strip has its own flag.
        bool& sign = std::string(c.strip) == "mc" ? side->sign1 : side->sign2;
        sign = c.firstLeads;
        lead->x = c.limit + 7;
        side->moveStrips();
        EXPECT_DOUBLE_EQ(lead->x, c.limit + 2) << c.strip << c.firstLeads;
        EXPECT_DOUBLE_EQ(other->x, lead->x + lead->width() + c.gap) << c.strip << c.firstLeads;
        EXPECT_EQ(sign, c.firstLeads) << "still leading just above the limit";
        side->moveStrips();
        EXPECT_EQ(sign, !c.firstLeads) << "gives up below the limit";
    }
}

// No frame is run after the moves, so the size has to change in the pointer event itself. The
// second move goes off the item, which must restore it.
TEST_F(SGame2Test, ItemsGrowUnderThePointer) {
    auto item = itemOnScreen("wp5");
    ASSERT_TRUE(item);
    app->pointerMove(centre(item).x, centre(item).y);
    EXPECT_DOUBLE_EQ(item->scaleX, 1.1);
    app->pointerMove(640, 740);
    EXPECT_DOUBLE_EQ(item->scaleX, 1.0);
}

class SGame3Test : public SideGameTest {
protected:
    void SetUp() override {
        SideGameTest::SetUp();
        side = make<SGame3>("SGame3");
        ASSERT_TRUE(side);
        app->stage().addChild(side);
        side->init();  // as Game3 does after adding it
        frames(1);
    }
    void TearDown() override {
        side.reset();
        SideGameTest::TearDown();
    }
    // The returned pointers keep caught critters alive after they leave the stage, so the tests
    // can still ask for their parent and movement.
    std::vector<std::shared_ptr<AnimalSkin>> critters() const {
        std::vector<std::shared_ptr<AnimalSkin>> out;
        for (auto& c : side->child<MovieClip>("con")->children())
            if (auto a = std::dynamic_pointer_cast<AnimalSkin>(c)) out.push_back(a);
        return out;
    }
    std::shared_ptr<SGame3> side;
};

// The speed is 3 plus the sign times r times 5: 0.5 gives 5.5 or 0.5, and 0.9 with a negative sign
// gives -1.5. For r from 0 to just under 1 that stays above -2 and below 8.
TEST_F(SGame3Test, CrittersLookDifferentAndSpeedsLieBetweenMinusTwoAndEight) {
    struct Case {
        int sign;
        double r, speed;
    } cases[] = {{1, 0, 3}, {1, 0.5, 5.5}, {-1, 0, 3}, {-1, 0.5, 0.5}, {-1, 0.9, -1.5}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(AnimalSkin::speedFor(c.sign, c.r), c.speed);
    auto all = critters();
    ASSERT_EQ(all.size(), 8u);
    for (auto& a : all) {
        EXPECT_TRUE(a->moving());
        EXPECT_TRUE(a->buttonMode);
        // The last frame is left out when a look is chosen.
        EXPECT_LT(a->currentFrame(), a->totalFrames());
        for (double s : {a->speedX, a->speedY}) {
            EXPECT_GE(s, -2);
            EXPECT_LT(s, 8);
        }
    }
    screenshot("level1_sgame3");
}

TEST_F(SGame3Test, CrittersTurnBackAtTheEdgesOfTheArea) {
    auto a = critters()[0];
    // The area is measured from rect inside con, so it is in the same coordinates as the critters'
    // x and y.
    double w = side->child<MovieClip>("con")->getChildByName("rect")->width();
    double h = side->child<MovieClip>("con")->getChildByName("rect")->height();
    // A speed is turned when the move leads out of the area: 1 - 2 = -1 turns -2 into 2, and w - 1
    // + 3 lies past w, so 3 becomes -3. At -3 with speed 0.5 the critter is still outside at -2.5
    // but on its way in; turning it there would send it out again.
    struct Case {
        double x, y, vx, vy, wantVx, wantVy;
    } cases[] = {
        {1, 100, -2, 1, 2, 1},       {w - 1, 100, 3, 1, -3, 1}, {100, 1, 1, -2, 1, 2},
        {100, h - 1, 1, 4, 1, -4},   {-3, 100, 0.5, 1, 0.5, 1},  // outside and heading back: it keeps its way
        {200, 200, 0.01, 5, 0.01, 5}};
    for (auto& c : cases) {
        a->x = c.x, a->y = c.y, a->speedX = c.vx, a->speedY = c.vy;
        a->step();
        EXPECT_DOUBLE_EQ(a->speedX, c.wantVx) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(a->speedY, c.wantVy) << c.x << "," << c.y;
    }
}

TEST_F(SGame3Test, TapsCatchCrittersAndTheEighthReportsOnce) {
    auto all = critters();
    tap({640, 730});  // the area outside the critters
    EXPECT_EQ(side->count, 0);
    // No frame passes between finding the centre and pressing, so the critter can't wander off the
    // point. The same holds for the loop below.
    pressNow(centre(all[0]));
    app->pointerUp(app->stage().mouseX, app->stage().mouseY);
    frames(1);
    EXPECT_EQ(side->count, 1);  // one tap, one count: the second init added nothing
    // A caught critter leaves the display and stops moving; the vector is what still holds it
    // here.
    EXPECT_EQ(all[0]->parent(), nullptr);
    EXPECT_FALSE(all[0]->moving());
    EXPECT_EQ(sound->playCount("GoodSound"), 1u);
    for (size_t i = 1; i < all.size(); ++i) {
        pressNow(centre(all[i]));
        app->pointerUp(app->stage().mouseX, app->stage().mouseY);
        frames(1);
    }
    EXPECT_EQ(side->count, 8);
    EXPECT_EQ(game3->totalCount, 1);
    EXPECT_EQ(game3->child<MovieClip>("toolBt3")->currentFrame(), 2);  // told by the side game
    EXPECT_FALSE(side->child<MovieClip>("tool")->visible);
    EXPECT_TRUE(side->child<MovieClip>("goodMc")->visible);
    EXPECT_FALSE(side->disposed());  // open until closed
    frames(30);
    screenshot("level1_sgame3_done");
    tap(centre(side->getChildByName("closeBt")));
    EXPECT_TRUE(side->disposed());
    EXPECT_EQ(side->parent(), nullptr);
}

TEST_F(SGame3Test, DisposeTakesTheRemainingCrittersAway) {
    auto all = critters();
    // Called directly, with no critter caught, so this also covers leaving early: the critters go,
    // the pointer listener is taken off and Game3 gets no count.
    side->dispose();
    for (auto& a : all) {
        EXPECT_EQ(a->parent(), nullptr);
        EXPECT_FALSE(a->moving());
    }
    EXPECT_FALSE(side->hasEventListener("mouseMove"));
    EXPECT_EQ(game3->totalCount, 0);
}

}  // namespace
}  // namespace nimbleton
