/*
 * Runs three dragged tools whose finished parts meet in addCount. init sets the clips to their
 * starting state and ties the button presses to startTool and startTool3, which hand move and
 * release callbacks to beginDrag. Tools 1 and 2 share toolMove, which ticks off targets and calls
 * addCount itself. Tool 3 passes from its drag to the timer work_, then to a side game that
 * reports back through instanse. init has to run before a drag, because toolUp puts a tool back at
 * the place kept in rest_.
 */
#include "game/code/Game3.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/library/Library.h"
#include "game/code/CountdownDisplay.h"
#include "game/code/Placing.h"
#include "game/code/SGame3.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::Event;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

engine::RunValue<Game3*> Game3::instanse{nullptr};

namespace {
std::string toolName(int n) { return "toolBt" + std::to_string(n); }
std::string signName(int n) { return "tool" + std::to_string(n) + "Show"; }
}  // namespace

Game3::Game3() { instanse = this; }

Game3::~Game3() {
    // Cleared only by its current owner: if a newer Game3 has already taken the entry, the end of
    // an older one must not wipe it.
    if (instanse == this) instanse = nullptr;
}

void Game3::construct() { TreatmentGame::construct(); }

MovieClipPtr Game3::pet() const {
    auto pets = clip("pets");
    return pets ? pets->child<MovieClip>("pet") : nullptr;
}

void Game3::init() {
    x = 0;
    y = 0;
    buttonMode = true;
    setUpCountdown();
    show(getChildByName("tool3Box"), false);
    show(getChildByName("tool3"), false);
    // The two target groups rest on different frames: 25 for tool 1, 1 for tool 2. toolMove later
    // plays a target on from there.
    for (auto& [game, frame] : {std::pair{"tool1Game", TOOL1_REST_FRAME}, std::pair{"tool2Game", 1}})
        if (auto g = clip(game))
            for (auto& c : g->children())
                if (auto target = std::dynamic_pointer_cast<MovieClip>(c)) target->gotoAndStop(frame);
    tool1Done.fill(false);
    tool2Done.fill(false);
    for (int n = 1; n <= 3; ++n) {
        if (auto bt = clip(toolName(n))) {
            bt->gotoAndStop(1);
            bt->mouseChildren = false;
            // Slot n - 1 belongs to tool n, so toolBt1 rests at rest_[0]. Read before any drag
            // moves the button.
            rest_[n - 1] = {bt->x, bt->y};
        }
        show(getChildByName(signName(n)), false);
    }
    // The tool under the finger never takes the pointer.
    if (auto t3 = clip("tool3")) {
        t3->mouseEnabled = false;
        t3->mouseChildren = false;
    }
    if (auto pets = clip("pets")) pets->gotoAndStop(std::clamp(int(main::petId), 1, 3));
    if (auto p = pet()) {
        show(p->getChildByName("face2"), false);
        show(p->getChildByName("face3"), false);
    }
    onPress("toolBt1", [this] { startTool(1); });
    onPress("toolBt2", [this] { startTool(2); });
    onPress("toolBt3", [this] { startTool3(); });
    startCountdown();
    subscribeHome();
}

void Game3::showCountdown() { CountdownDisplay::show(*this, totalTimes); }

// Tools 1 and 2 are dragged themselves at half size. Tool 1 is tested with its whole outline,
// tool 2 with its hit area only; at most one target counts per move.
void Game3::startTool(int n) {
    auto tool = clip(toolName(n));
    if (!tool || ended_) return;
    place(tool, pointer());
    show(getChildByName(signName(n)), true);
    tool->scaleX = tool->scaleY = DRAG_SCALE;
    beginDrag([this, n](Point p) { toolMove(n, p); }, [this, n](Point) { toolUp(n); });
}

void Game3::toolMove(int n, Point p) {
    auto tool = clip(toolName(n));
    if (!tool) return;
    place(tool, p);
    auto game = clip(n == 1 ? "tool1Game" : "tool2Game");
    auto probe = n == 1 ? engine::DisplayObjectPtr(tool) : tool->getChildByName("rect");
    int needed = n == 1 ? TOOL1_TARGETS : TOOL2_TARGETS;
    // A reference, as is done below, so one loop serves both tools and writes straight into the
    // fields of the tool being dragged.
    int& count = n == 1 ? tool1Count : tool2Count;
    if (game && probe) {
        for (int i = 0; i < needed; ++i) {
            bool& done = n == 1 ? tool1Done[i] : tool2Done[i];
            auto target = game->child<MovieClip>("a" + std::to_string(i + 1));
            if (done || !overlaps(probe, target)) continue;
            SoundPlayControl::playSoundMethod("games", "GoodSound");
            target->play();
            done = true;
            ++count;
            break;
        }
    }
    // The count does not fall again, so on a later move only the second condition can keep the
    // part from being added twice. For tool 2 the first condition holds from the eighth target on.
    if (count == needed && reacts(toolName(n))) {
        SoundPlayControl::playSoundMethod("warn", "WorkDoneSound");
        // Puts the tool back at rest, full size, and ends the drag before the part is counted,
        // with no need to wait for the finger to lift.
        toolUp(n);
        addCount();
        tool->gotoAndStop(2);
        onPress(toolName(n), nullptr);
    }
}

void Game3::toolUp(int n) {
    show(getChildByName(signName(n)), false);
    if (auto tool = clip(toolName(n))) {
        place(tool, rest_[n - 1]);
        tool->scaleX = tool->scaleY = 1;
    }
    endDrag();
}

void Game3::startTool3() {
    auto tool = clip("tool3");
    // While work_ runs, a new press must not pull the tool out of its working place.
    if (!tool || ended_ || work_.active()) return;
    show(getChildByName("tool3Show"), true);
    place(tool, pointer());
    tool->visible = true;
    // Rewound, since an earlier use may have left the animation further on.
    if (auto mov = tool->child<MovieClip>("mov")) mov->gotoAndStop(1);
    show(getChildByName("tool3Box"), true);
    show(getChildByName("toolBt3"), false);
    beginDrag([this](Point p) { tool3Move(p); }, [this](Point) { tool3Up(); });
}

void Game3::tool3Move(Point p) {
    auto tool = clip("tool3");
    if (!tool) return;
    place(tool, p);
    if (!overlaps(tool->getChildByName("rect"), getChildByName("tool3Box"))) return;
    SoundPlayControl::playSoundMethod("games", "GoodSound");
    swap(pet(), "face2", "face1");
    if (auto mov = tool->child<MovieClip>("mov")) mov->play();
    place(tool, {TOOL3_WORK_X, TOOL3_WORK_Y});
    // The drag stops here so the tool stays at its working place instead of following the pointer
    // for the 1.5 seconds.
    endDrag();
    work_ = engine::run().clock().after(WORK_MS, [this] { tool3Done(); });
}

void Game3::tool3Done() {
    work_.reset();
    swap(pet(), "face1", "face2");
    show(getChildByName("tool3Box"), false);
    show(getChildByName("tool3"), false);
    show(getChildByName("toolBt3"), true);
    auto side = engine::run().library().createAs<SGame3>("SGame3");
    if (!side) {
        engine::log("[Game3] the side game SGame3 cannot be made");
        return;
    }
    side->name = "SGame3";
    addChild(side);
    sgame = side;
    coverRoom(side);
    // The room shows again when the side game is gone (closed, or taken away with the game).
    sideClosed_ = side->listen(Event::REMOVED, [this, s = side.get()](Event& e) {
        if (e.target != s) return;
        sideClosed_.reset();
        coverRoom(nullptr);
    });
    show(getChildByName("tool3Show"), false);
    side->init();
}

// Release short of the drop zone: everything startTool3 showed or hid is turned back and nothing
// is counted, so the tool can be tried again.
void Game3::tool3Up() {
    show(getChildByName("tool3Show"), false);
    show(getChildByName("tool3Box"), false);
    swap(pet(), "face1", "face2");
    show(getChildByName("toolBt3"), true);
    show(getChildByName("tool3"), false);
    endDrag();
}

// A true sign marks the part as tool 3's: its button then gets the finished frame and loses its
// press handler, as toolMove does for tools 1 and 2. Reports after the level has ended are
// ignored.
void Game3::addCount(bool sign) {
    if (ended_) return;
    ++totalCount;
    if (totalCount >= PARTS) {
        if (auto p = pet()) {
            show(p->getChildByName("face3"), true);
            show(p->getChildByName("face1"), false);
        }
        winAfter(2000);
    }
    if (sign) {
        show(getChildByName("tool3Show"), false);
        if (auto bt = clip("toolBt3")) bt->gotoAndStop(2);
        onPress("toolBt3", nullptr);
    }
}

void Game3::disposeSideGame() {
    if (sgame) sgame->dispose();
}

void Game3::dispose() {
    if (disposed()) return;
    // Dropped before the base class takes the screen down, otherwise tool3Done could still fire
    // and open a side game on a disposed screen.
    work_.reset();
    sideClosed_.reset();
    TreatmentGame::dispose();
}

}  // namespace nimbleton
