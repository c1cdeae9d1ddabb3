/*
 * Checks the order and conditions in which listeners run, first on a bare EventSource, then on
 * sprites in a tree under a Stage. The source tests have each listener append to a string or raise
 * a counter, so the result shows who ran and when. The display tests send events by dispatchEvent,
 * by pointer positions or by adding and removing objects, and compare what was recorded. A
 * listener is known by its owner and a text, so the address of a local int is enough as owner.
 */
#include <gtest/gtest.h>

#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "engine/events/EventSource.h"

using namespace engine;

// Listener b runs first for its priority of 10, while a and c share 0 and keep the order they were
// added in.
TEST(EventSourceTest, PriorityThenOrderOfAddingAndIdentity) {
    EventSource src;
    std::string order;
    int owner = 0;
    src.addEventListener("ping", {&owner, "a"}, [&](Event&) { order += "a"; }, 0);
    src.addEventListener("ping", {&owner, "b"}, [&](Event&) { order += "b"; }, 10);
    src.addEventListener("ping", {&owner, "c"}, [&](Event&) { order += "c"; }, 0);
    // The same listener again changes nothing, even with another priority.
    src.addEventListener("ping", {&owner, "a"}, [&](Event&) { order += "A"; }, 99);
    src.dispatchEvent("ping");
    EXPECT_EQ(order, "bac");
    EXPECT_TRUE(src.hasEventListener("ping"));
    // Removal goes by the same owner and text as adding, so the lambda itself need not be kept.
    src.removeEventListener("ping", {&owner, "b"});
    order.clear();
    src.dispatchEvent("ping");
    EXPECT_EQ(order, "ac");
    src.removeListenersOf(&owner);
    EXPECT_FALSE(src.hasEventListener("ping"));
}

TEST(EventSourceTest, RemovalDuringDispatchSkipsTheRemovedAndImmediateStop) {
    EventSource src;
    std::string order;
    int o = 0;
    src.addEventListener("x", {&o, "1"}, [&](Event&) {
        order += "1";
        src.removeEventListener("x", {&o, "2"});
        src.addEventListener("x", {&o, "4"}, [&](Event&) { order += "4"; });
    });
    src.addEventListener("x", {&o, "2"}, [&](Event&) { order += "2"; });
    src.addEventListener("x", {&o, "3"}, [&](Event& e) {
        order += "3";
        e.stopImmediatePropagation();
    });
    src.addEventListener("x", {&o, "5"}, [&](Event&) { order += "5"; });
    src.dispatchEvent("x");
    EXPECT_EQ(order, "13");  // 2 removed, 4 added after the snapshot, 5 stopped
    order.clear();
    // The list is now 1, 3, 5, 4, as adding 4 a second time changes nothing. Listener 3 stops the
    // run before 5 and 4, so the result is the same.
    src.dispatchEvent("x");
    EXPECT_EQ(order, "13");
}

TEST(EventSourceTest, GuardedListenerGoesQuietWithItsOwner) {
    EventSource src;
    int calls = 0;
    auto owner = std::make_shared<int>(1);
    src.addEventListener("x", ListenerId(owner, "h"), [&](Event&) { ++calls; });
    src.dispatchEvent("x");
    // Drops the test's own reference. The count staying at 1 shows that the listener's id does not
    // keep the owner alive and that no explicit removal is needed.
    owner.reset();
    src.dispatchEvent("x");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(src.hasEventListener("x"));
}

// Inner's square is 100 wide and high, and outer is moved 50 to the right, so on the stage the
// square covers x 50 to 150 and y 0 to 100.
struct Tree {
    StagePtr stage = Stage::create();
    SpritePtr outer = std::make_shared<Sprite>();
    SpritePtr inner = std::make_shared<Sprite>();
    Tree() {
        outer->name = "outer";
        inner->name = "inner";
        inner->graphics.beginFill(0, 0.0);  // invisible but it catches the pointer
        inner->graphics.drawRect(0, 0, 100, 100);
        outer->x = 50;
        outer->addChild(inner);
        stage->addChild(outer);
    }
};

TEST(DisplayEventTest, CaptureTargetBubbleAndStopPropagation) {
    Tree t;
    std::vector<std::string> seen;
    int o = 0;
    // The name is captured by value because the parameter is gone when the listener runs; the list
    // is captured by reference so that all listeners write to the same one.
    auto rec = [&](const std::string& who) {
        return [&, who](Event& e) { seen.push_back(who + ":" + std::to_string(int(e.phase))); };
    };
    // The final true registers for the capture phase, recorded as 1. Listeners added without it
    // run at the target (2) or on the way back up (3).
    t.stage->addEventListener(MouseEvent::CLICK, {&o, "sc"}, rec("stage"), 0, true);
    t.outer->addEventListener(MouseEvent::CLICK, {&o, "oc"}, rec("outer"), 0, true);
    t.inner->addEventListener(MouseEvent::CLICK, {&o, "it"}, rec("inner"));
    t.outer->addEventListener(MouseEvent::CLICK, {&o, "ob"}, rec("outer"));
    t.stage->addEventListener(MouseEvent::CLICK, {&o, "sb"}, rec("stage"));
    MouseEvent e(MouseEvent::CLICK, 0, 0);
    t.inner->dispatchEvent(e);
    std::vector<std::string> want{"stage:1", "outer:1", "inner:2", "outer:3", "stage:3"};
    EXPECT_EQ(seen, want);
    EXPECT_TRUE(t.stage->willTrigger(MouseEvent::CLICK));
    EXPECT_TRUE(t.inner->willTrigger(MouseEvent::CLICK));

    seen.clear();
    // Runs after outer's recording listener, which was added earlier at the same priority, so
    // outer:3 is still recorded and only stage:3 drops out.
    t.outer->addEventListener(MouseEvent::CLICK, {&o, "stop"}, [](Event& ev) { ev.stopPropagation(); });
    MouseEvent e2(MouseEvent::CLICK, 0, 0);
    t.inner->dispatchEvent(e2);
    std::vector<std::string> want2{"stage:1", "outer:1", "inner:2", "outer:3"};
    EXPECT_EQ(seen, want2);  // the rest of outer's listeners run, the stage's don't
}

TEST(DisplayEventTest, PointerHitsByFilledShapeAndClickGoesToThePressedObject) {
    Tree t;
    std::vector<std::string> seen;
    int o = 0;
    for (auto* ev : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK}) {
        // The stage hears these events as they bubble up, and the target tells where they began.
        // The type is captured by value because the loop variable ends with each pass.
        t.stage->addEventListener(ev, {&o, ev}, [&, ev](Event& e) {
            seen.push_back(std::string(ev) + ">" + static_cast<DisplayObject*>(e.target)->name);
        });
    }
    // Both points lie inside the square, so press and release find the same object and a click
    // follows.
    t.stage->pointerDown(60, 10);  // over the opacity-0 fill
    t.stage->pointerUp(70, 20);
    std::vector<std::string> want{"mouseDown>inner", "mouseUp>inner", "click>inner"};
    EXPECT_EQ(seen, want);
    seen.clear();
    t.stage->pointerDown(20, 10);  // empty area: the stage itself
    t.stage->pointerUp(60, 10);    // released over another object: no click
    std::vector<std::string> want2{"mouseDown>stage", "mouseUp>inner"};
    EXPECT_EQ(seen, want2);

    // mouseChildren off: the container takes the hit; both off: the pointer passes through.
    t.outer->mouseChildren = false;
    EXPECT_EQ(t.stage->objectUnderPointer(60, 10).get(), t.outer.get());
    t.outer->mouseEnabled = false;
    EXPECT_EQ(t.stage->objectUnderPointer(60, 10).get(), t.stage.get());
}

TEST(DisplayEventTest, OverlapIsTheIntersectionOfScreenRectangles) {
    auto stage = Stage::create();
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
    a->graphics.beginFill(0);
    a->graphics.drawRect(0, 0, 10, 10);
    b->graphics.beginFill(0);
    b->graphics.drawCircle(0, 0, 5);  // bounds -5..5
    stage->addChild(a);
    stage->addChild(b);
    struct Case {
        double bx, by;
        bool overlap;
    };
    // Square a covers 0 to 10 on both axes, and b reaches 5 each way from its centre. At x 14 b
    // begins at 9 and overlaps; at 15.5 it begins at 10.5 and misses. At -4, -4 the rectangles
    // share 0 to 1 on both axes, though the circle itself does not touch the square. At 12, 16 b
    // begins at y 11 and misses.
    for (Case c : {Case{14, 5, true}, Case{15.5, 5, false}, Case{-4, -4, true}, Case{12, 16, false}}) {
        b->x = c.bx;
        b->y = c.by;
        EXPECT_EQ(a->hitTestObject(*b), c.overlap) << c.bx << "," << c.by;
    }
}

TEST(DisplayEventTest, AddedAndRemovedFromStage) {
    auto stage = Stage::create();
    auto parent = std::make_shared<Sprite>(), child = std::make_shared<Sprite>();
    parent->addChild(child);
    int added = 0, removed = 0, o = 0;
    child->addEventListener(Event::ADDED_TO_STAGE, {&o, "a"}, [&](Event&) { ++added; });
    child->addEventListener(Event::REMOVED_FROM_STAGE, {&o, "r"}, [&](Event&) { ++removed; });
    // Only the parent is added and later removed, yet the child must get both events, since its
    // own stage changes with the parent's.
    stage->addChild(parent);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(child->stage(), stage.get());
    parent->removeFromParent();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(child->stage(), nullptr);
}
