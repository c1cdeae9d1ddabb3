// The grown-ups' check before links out: the action runs only after the right answer; a wrong
// answer, the close button, the back key, the give-up time or leaving the app run nothing.
#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "game/Bootstrap.h"
#include <set>

#include "engine/text/TextField.h"
#include "game/code/main.h"
#include "game/leave/ParentsGateOut.h"

namespace nimbleton {
namespace {

// Opens the check with ParentsGateOut::ask, ends it in one way or another and counts in passed how
// often the guarded action ran. The open check is reached through the static current(), which is
// null once it has closed, so the tests hold no gate of their own. The members are public because
// the cases of one test are lambdas that get the fixture by reference, and protected members could
// not be reached through that base type.
class ParentsGateOutTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(loadGameAssets());
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
        // A fixed seed makes the numbers drawn from main's generator repeat from run to run.
        main::seedRandom(7);
    }
    void pressOn(const engine::DisplayObjectPtr& o) {
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(o);
        auto b = o->getBounds(&app->stage());
        app->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
        app->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step();
    }
    engine::Platform platform{true};
    engine::Run run;
    std::unique_ptr<engine::App> app;
    int passed = 0;
};

TEST_F(ParentsGateOutTest, TheRightSumOpensTheWayAndShowsItsTaskOnScreen) {
    ParentsGateOut::ask([&] { ++passed; });
    auto* gate = ParentsGateOut::current();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->clip()->onStage());
    auto task = gate->clip()->child<engine::DisplayObjectContainer>("task");
    auto text = task->child<engine::TextField>("txt_task")->text();
    int a = 0, b = 0;
    // Reads the sum back from the screen, so the stored result is held against what a player sees:
    // "7 + 5" would give 7 and 5 and call for 12. The 2 means that both numbers were read.
    ASSERT_EQ(std::sscanf(text.c_str(), "%d + %d", &a, &b), 2) << text;
    EXPECT_EQ(gate->result(), a + b);
    // Six different answers, the right one among them.
    std::set<std::string> shown;
    // The set drops repeats, so it reaches six only if no two buttons show the same text.
    for (int i = 0; i < 6; ++i)
        shown.insert(task->child<engine::DisplayObjectContainer>("b" + std::to_string(i))->child<engine::TextField>("txt")->text());
    EXPECT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown.count(std::to_string(a + b)));
    EXPECT_EQ(passed, 0);
    pressOn(gate->buttonFor(a + b));
    EXPECT_EQ(passed, 1);
    EXPECT_FALSE(ParentsGateOut::current());
    frames(2);
    // An empty stage shows that the check took its clip away with it.
    EXPECT_EQ(app->stage().numChildren(), 0);
}

TEST_F(ParentsGateOutTest, EveryOtherEndRunsNothing) {
    struct Case {
        const char* name;
        std::function<void(ParentsGateOutTest&, ParentsGateOut&)> end;
    };
    // Each end acts on a check that is already open. The give-up case steps 10 * 30 + 2 = 302
    // frames, just over ten seconds at the app's 30 frames a second.
    const std::vector<Case> cases = {
        {"a wrong answer", [](ParentsGateOutTest& t, ParentsGateOut& g) {
             // Looks for the nearest offered answer above the right one, then below it, and
             // presses just that one. With 12 right and 15 the next on offer, d stops at 3.
             for (int d = 1; d < 20; ++d)
                 if (auto b = g.buttonFor(g.result() + d)) return t.pressOn(b);
             for (int d = 1; d < 20; ++d)
                 if (auto b = g.buttonFor(g.result() - d)) return t.pressOn(b);
         }},
        {"the close button", [](ParentsGateOutTest& t, ParentsGateOut& g) { t.pressOn(g.closeButton()); }},
        {"the back key", [](ParentsGateOutTest& t, ParentsGateOut&) { t.app->key(engine::Keys::BACK); }},
        {"the give-up time", [](ParentsGateOutTest& t, ParentsGateOut&) { t.frames(10 * 30 + 2); }},
        {"leaving the app", [](ParentsGateOutTest& t, ParentsGateOut&) { t.app->goBackground(); }},
        {"a second link", [](ParentsGateOutTest&, ParentsGateOut&) { ParentsGateOut::ask([] {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParentsGateOut::ask([&] { ++passed; });
        ASSERT_TRUE(ParentsGateOut::current());
        c.end(*this, *ParentsGateOut::current());
        EXPECT_EQ(passed, 0);
        // A case may leave a check open, as a second link can; it is failed here so that the next
        // case starts with its own.
        if (auto* g = ParentsGateOut::current()) g->fail();
        EXPECT_TRUE(app->running());  // the back key closed the check, not the app
        // Undoes the case that left the app; the next check has to open in the foreground.
        app->goForeground();
    }
}

TEST_F(ParentsGateOutTest, WhileTheCheckIsUpTheBackKeyReachesNothingBehindIt) {
    int heard = 0;
    // Listens on the stage itself. The first back key closes the check and is not heard here; the
    // second finds no check and comes through, which proves that the listener works.
    auto sub = app->stage().listen(engine::KeyboardEvent::KEY_DOWN, [&](engine::Event&) { ++heard; }, 100);
    ParentsGateOut::ask([&] { ++passed; });
    app->key(engine::Keys::BACK);
    EXPECT_EQ(heard, 0);
    app->key(engine::Keys::BACK);
    EXPECT_EQ(heard, 1);
}

TEST_F(ParentsGateOutTest, AHostWithItsOwnCheckTurnsItOff) {
    EXPECT_TRUE(ParentsGateOut::enabled());  // the build's default
    ParentsGateOut::setEnabled(false);
    // With the check off, the action has run by the time ask returns, and no gate is made.
    ParentsGateOut::ask([&] { ++passed; });
    EXPECT_EQ(passed, 1);
    EXPECT_FALSE(ParentsGateOut::current());
}

}  // namespace
}  // namespace nimbleton
