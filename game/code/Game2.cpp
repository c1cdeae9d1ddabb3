/*
 * Runs a treatment in which the pet's temperature, wendu, moves by one every three seconds: up
 * while the cooling tool is off, down while it is on. Setup happens once, when the screen gets
 * onto the stage. The tools then open in a fixed order: placing the thermometer starts the
 * temperature and enables the cooling tool, which in turn enables the eye tool, tool 4 and the
 * side game. Finished parts go through addCount() until there are enough to win. Either end of the
 * temperature range fails the level, so the cooling tool has to go on and off in time.
 */
#include "game/code/Game2.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/library/Library.h"
#include "game/code/CountdownDisplay.h"
#include "game/code/MUSICMc.h"
#include "game/code/Placing.h"
#include "game/code/SGame2.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;
using engine::MovieClip;
using engine::MovieClipPtr;
using engine::Point;

engine::RunValue<Game2*> Game2::instanse{nullptr};

namespace {
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

Game2::Game2() { instanse = this; }

Game2::~Game2() {
    if (instanse == this) instanse = nullptr;
}

void Game2::construct() {
    TreatmentGame::construct();
    // Only created here; it starts when the thermometer is placed, so the temperature stands still
    // until then.
    wenduTimer = engine::Timer::create(3000, 0);
    // The side game made with the game: hidden, never shown, so the countdown display runs.
    sgame = engine::run().library().createAs<SGame2>("SGame2");
    if (sgame) sgame->visible = false;
}

void Game2::init() {
    x = 0;
    y = 0;
    // The setup waits for this screen's own event, so init() has to run before the screen is added
    // to the stage; events that come from children are ignored.
    added_ = listen(Event::ADDED_TO_STAGE, [this](Event& e) {
        if (e.target == this) setUpOnStage();
    });
    subscribeHome();
}

MovieClipPtr Game2::petPart(const std::string& name) const {
    auto pets = clip("pets");
    auto pet = pets ? pets->child<MovieClip>("pet") : nullptr;
    return pet ? pet->child<MovieClip>(name) : nullptr;
}

void Game2::setUpOnStage() {
    if (setUp_) return;
    setUp_ = true;
    added_.reset();
    buttonMode = true;
    show(getChildByName("mouseSign1"), true);
    show(getChildByName("mouseSign2"), false);
    if (auto pets = clip("pets")) pets->gotoAndStop(std::clamp(int(main::petId), 1, 3));
    show(face1(), true);
    show(petPart("face2"), false);

    setUpCountdown();
    if (sgame) sgame->visible = false;
    startCountdown();

    // On these buttons frame 1 means not yet enabled, 2 ready and 3 done; unlockLaterTools() and
    // the end of each part move them on.
    for (const char* bt : {"toolBt2", "toolBt4", "toolBt5"})
        if (auto b = clip(bt)) b->gotoAndStop(1);
    if (auto pets = clip("pets")) show(pets->getChildByName("tool1"), false);
    for (const char* name : {"tool2", "tool3", "tool4", "tool2Show", "tool4Show", "arrowTool3Mc"})
        show(getChildByName(name), false);
    // The tools under the finger never take the pointer; buttons are the targets, not their art.
    for (const char* name : {"tool2", "tool4"})
        if (auto t = clip(name)) {
            t->mouseEnabled = false;
            t->mouseChildren = false;
        }
    for (auto& c : children())
        if (auto mc = std::dynamic_pointer_cast<MovieClip>(c);
            mc && (startsWith(mc->name, "toolBt") || mc->name == "tool3"))
            mc->mouseChildren = false;
    // Recorded before any drag can move the buttons, since putBack() returns them to these points.
    if (auto t = getChildByName("toolBt1")) rest1_ = {t->x, t->y};
    if (auto t = getChildByName("toolBt3")) rest3_ = {t->x, t->y};
    showWendu();

    onPress("toolBt1", [this] { dragPlacedTool("toolBt1"); });
    over_ = listen(MouseEvent::MOUSE_OVER, [](Event& e) {
        auto* t = dynamic_cast<engine::DisplayObject*>(e.target);
        if (t && startsWith(t->name, "toolBt")) t->scaleX += 0.2, t->scaleY += 0.2;
    });
    out_ = listen(MouseEvent::MOUSE_OUT, [](Event& e) {
        auto* t = dynamic_cast<engine::DisplayObject*>(e.target);
        if (t && startsWith(t->name, "toolBt")) t->scaleX -= 0.2, t->scaleY -= 0.2;
    });
    eyeDone.fill(false);
    targetDone.fill(false);
    wenduTick_ = wenduTimer->listen(Event::TIMER, [this](Event&) { wenduTick(); });
}

void Game2::showCountdown() {
    // While a side game is open the display stands still; the time runs on.
    if (!sgame || !sgame->visible) CountdownDisplay::show(*this, totalTimes);
}

// Brings the display up to the time that ran on while the side game was open, then hides that game
// and leaves coverRoom() nothing to cover.
void Game2::upDateTimer() {
    CountdownDisplay::show(*this, totalTimes);
    if (sgame) sgame->visible = false;
    coverRoom(nullptr);
}

void Game2::putBack(const std::string& name) {
    if (auto t = getChildByName(name)) place(t, name == "toolBt1" ? rest1_ : rest3_);
}

void Game2::showWendu() {
    if (auto pets = clip("pets"))
        if (auto t1 = pets->child<MovieClip>("tool1")) t1->gotoAndStop(wendu);
    // The gauge's frames run against the value: at MAX_WENDU it shows frame 1, and at a wendu of 1
    // the frame numbered MAX_WENDU.
    if (auto gauge = clip("wenduMc")) gauge->gotoAndStop(MAX_WENDU + 1 - wendu);
}

// The thermometer and the cooling tool are dragged themselves; dropped on the pet they are placed,
// anywhere else they go back to the tool bar.
void Game2::dragPlacedTool(const std::string& name) {
    auto tool = getChildByName(name);
    if (!tool || ended_) return;
    place(tool, pointer());
    beginDrag([this, name](Point p) { place(getChildByName(name), p); },
              [this, name](Point) {
                  endDrag();
                  auto t = getChildByName(name);
                  if (overlaps(t, getChildByName("pets"))) {
                      if (name == "toolBt1")
                          thermometerPlaced();
                      else
                          coolingPlaced();
                  } else {
                      putBack(name);
                  }
              });
}

void Game2::thermometerPlaced() {
    // The cooling tool reacts only from here on, which fixes the order: thermometer first, cooling
    // second.
    onPress("toolBt3", [this] { dragPlacedTool("toolBt3"); });
    if (auto bt = clip("toolBt3")) bt->gotoAndStop(2);
    SoundPlayControl::playSoundMethod("games", "GoodSound");
    onPress("toolBt1", nullptr);
    show(getChildByName("toolBt1"), false);
    putBack("toolBt1");
    if (auto pets = clip("pets")) show(pets->getChildByName("tool1"), true);
    showWendu();
    wenduTimer->start();
    show(getChildByName("mouseSign1"), false);
    show(getChildByName("mouseSign2"), true);
}

// The eye tool, tool 4 and the side game react from the first time the cooling tool is on; a part
// that is done stays done when the cooling tool is put on again.
void Game2::unlockLaterTools() {
    // Both tests matter: the count keeps a finished tool from coming back, and reacts() skips one
    // already enabled by an earlier placing.
    if (tool2Count < EYES && !reacts("toolBt2")) {
        onPress("toolBt2", [this] { startEyeTool(); });
        if (auto bt = clip("toolBt2")) bt->gotoAndStop(2);
    }
    if (tool4Count < TARGETS && !reacts("toolBt4")) {
        onPress("toolBt4", [this] { startTool4(); });
        if (auto bt = clip("toolBt4")) bt->gotoAndStop(2);
    }
    auto bt5 = clip("toolBt5");
    // The side game has no count of its own here, so frame 3, set by addCount() with sign, marks
    // it as done.
    if (bt5 && bt5->currentFrame() != 3 && !reacts("toolBt5")) {
        onPress("toolBt5", [this] { openSideGame(); });
        bt5->gotoAndStop(2);
    }
}

void Game2::coolingPlaced() {
    unlockLaterTools();
    SoundPlayControl::playSoundMethod("games", "Game2Sound");
    show(getChildByName("mouseSign2"), false);
    wenduSign = true;
    // While the tool lies on the pet, its button is hidden and already back at its rest point,
    // ready for coolingOff() to show it again.
    onPress("toolBt3", nullptr);
    show(getChildByName("toolBt3"), false);
    putBack("toolBt3");
    if (auto t3 = getChildByName("tool3")) {
        t3->visible = true;
        if (auto* s = dynamic_cast<engine::Sprite*>(t3.get())) s->buttonMode = true;
        tool3Press_ = t3->listen(MouseEvent::MOUSE_DOWN, [this](Event&) { coolingOff(); });
    }
}

void Game2::coolingOff() {
    show(getChildByName("arrowTool3Mc"), false);
    wenduSign = false;
    tool3Press_.reset();
    show(getChildByName("tool3"), false);
    show(getChildByName("toolBt3"), true);
    onPress("toolBt3", [this] { dragPlacedTool("toolBt3"); });
}

void Game2::wenduTick() {
    // wenduSign is true while the cooling tool is on; the limits keep wendu from passing MIN_WENDU
    // or MAX_WENDU.
    if (!wenduSign)
        wendu = std::min(MAX_WENDU, wendu + 1);
    else
        wendu = std::max(MIN_WENDU, wendu - 1);
    showWendu();
    auto warn = [](const MovieClipPtr& sign) {
        SoundPlayControl::playSoundMethod("games", "WarnSound");
        if (!sign) return;
        sign->visible = true;
        sign->play();
    };
    // Warns on each tick above the start value while the tool is off, so the sound repeats every
    // three seconds until the tool is put on.
    if (wendu > START_WENDU && !wenduSign) warn(clip("warnMc1"));
    if (wendu >= MAX_WENDU) {
        leaveFor("FailSkin");
        return;
    }
    // With the tool on, a wendu of 4 or less warns; the arrow shown here stays until coolingOff()
    // hides it.
    if (wendu < 5 && wenduSign) {
        show(getChildByName("arrowTool3Mc"), true);
        warn(clip("warnMc2"));
    }
    if (wendu <= MIN_WENDU) leaveFor("FailSkin");
}

// Shared by tools 2 and 4: the number builds the names, so 2 stands for tool2, toolBt2 and
// tool2Show. The button gives way to the tool until putDown() changes them back.
void Game2::pickUp(int n, std::function<void(Point)> move, std::function<void()> up) {
    const std::string tool = "tool" + std::to_string(n);
    auto t = getChildByName(tool);
    if (!t || ended_) return;
    place(t, pointer());
    t->visible = true;
    show(getChildByName("toolBt" + std::to_string(n)), false);
    show(getChildByName(tool + "Show"), true);
    beginDrag(std::move(move), [up = std::move(up)](Point) { up(); });
}

void Game2::putDown(int n) {
    const std::string tool = "tool" + std::to_string(n);
    endDrag();
    show(getChildByName("toolBt" + std::to_string(n)), true);
    show(getChildByName(tool), false);
    show(getChildByName(tool + "Show"), false);
}

void Game2::startEyeTool() {
    pickUp(
        2, [this](Point p) { eyeMove(p); }, [this] { eyeUp(); });
}

void Game2::eyeMove(Point p) {
    auto tool = clip("tool2");
    if (!tool) return;
    place(tool, p);
    auto f1 = face1();
    auto hurt = f1 ? f1->child<MovieClip>("eyeHurt") : nullptr;
    auto rect = tool->getChildByName("rect");
    if (!hurt || !rect) return;
    // At most one eye counts per move, e1 first.
    for (int i = 0; i < EYES; ++i) {
        auto eye = hurt->child<MovieClip>("e" + std::to_string(i + 1));
        // An eye that has counted is skipped, so passing over it again neither replays it nor
        // raises tool2Count.
        if (eyeDone[i] || !overlaps(rect, eye)) continue;
        SoundPlayControl::playSoundMethod("games", "GoodSound");
        eye->play();
        eyeDone[i] = true;
        ++tool2Count;
        tool->play();
        break;
    }
    // The tool stays in the hand after the last eye, and further moves get here with the count
    // still full. The reaction is taken from toolBt2 at the end of this block, so reacts() lets
    // the part count only once.
    if (tool2Count == EYES && reacts("toolBt2")) {
        SoundPlayControl::playSoundMethod("warn", "WorkDoneSound");
        addCount();
        if (auto bt = clip("toolBt2")) bt->gotoAndStop(3);
        onPress("toolBt2", nullptr);
    }
}

void Game2::eyeUp() {
    // Brings back face1, the face that holds the eyeHurt clip eyeMove() works on.
    swap(clip("pets") ? clip("pets")->child<MovieClip>("pet") : nullptr, "face1", "face2");
    putDown(2);
}

void Game2::startTool4() {
    pickUp(
        4, [this](Point p) { tool4Move(p); }, [this] { tool4Up(); });
}

void Game2::tool4Move(Point p) {
    auto tool = clip("tool4");
    auto pets = clip("pets");
    auto pet = pets ? pets->child<MovieClip>("pet") : nullptr;
    if (!tool) return;
    // The face follows the tool until the pet has started to giggle; it giggles on until the eye
    // tool is lifted or tool 4 is done.
    if (auto f1 = face1(); f1 && f1->visible) {
        if (overlaps(tool, pets))
            swap(pet, "face2", "face1");
        else
            swap(pet, "face1", "face2");
    }
    place(tool, p);
    auto game = clip("tool4Game");
    auto rect = tool->getChildByName("rect");
    if (game && rect) {
        for (int i = 0; i < TARGETS; ++i) {
            auto target = game->child<MovieClip>("a" + std::to_string(i + 1));
            if (targetDone[i] || !overlaps(rect, target)) continue;
            // Started only from frame 1, so an animation already under way is left alone.
            if (tool->currentFrame() == 1) tool->play();
            if (auto note = engine::run().library().createAs<MUSICMc>("MUSICMc")) {
                note->scaleX = note->scaleY = 0.5;
                place(note, p);
                addChild(note);
            }
            SoundPlayControl::playSoundMethod("games", "GoodSound");
            target->play();
            targetDone[i] = true;
            ++tool4Count;
            break;
        }
    }
    // Unlike the eye tool, this one is put down at once: tool4Up() ends the drag, so no further
    // move finds the full count and counts the part again.
    if (tool4Count == TARGETS) {
        SoundPlayControl::playSoundMethod("warn", "WorkDoneSound");
        swap(pet, "face1", "face2");
        tool4Up();
        addCount();
        if (auto bt = clip("toolBt4")) bt->gotoAndStop(3);
        onPress("toolBt4", nullptr);
    }
}

void Game2::tool4Up() { putDown(4); }

void Game2::openSideGame() {
    if (ended_) return;
    // A new side game is made for each opening and takes the place in sgame of the hidden one from
    // construct() or of an earlier one.
    auto side = engine::run().library().createAs<SGame2>("SGame2");
    if (!side) {
        engine::log("[Game2] the side game SGame2 cannot be made");
        return;
    }
    side->name = "SGame2";
    side->visible = true;
    addChild(side);
    sgame = side;
    coverRoom(side);
    side->init();
}

void Game2::addCount(bool sign) {
    if (ended_) return;
    ++totalCount;
    if (totalCount >= PARTS) {
        // The temperature stops with the countdown: a level that is won cannot be lost.
        wenduTimer->stop();
        winAfter(2000);
    }
    // Tools 2 and 4 close their own buttons after calling this; with sign set, the side game's
    // button is closed here.
    if (sign) {
        onPress("toolBt5", nullptr);
        if (auto bt = clip("toolBt5")) bt->gotoAndStop(3);
    }
}

void Game2::disposeSideGame() {
    if (sgame) sgame->dispose();
}

void Game2::dispose() {
    // A second call does nothing. The temperature timer and this class's own listeners go first,
    // and the base's dispose() runs last.
    if (disposed()) return;
    added_.reset();
    over_.reset();
    out_.reset();
    tool3Press_.reset();
    wenduTimer->stop();
    wenduTick_.reset();
    TreatmentGame::dispose();
}

}  // namespace nimbleton
