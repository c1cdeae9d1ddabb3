/*
 * Plays a text script against an app by turning its lines into input calls, waits and checks. A
 * script is split into lines, each line is parsed into a command with arguments, and the command
 * calls the same methods a test can call directly. Those methods advance the app through one
 * private step, which also records how long the frame took. Errors, screenshots, frame times and
 * the last pointer position build up over the player's life and are not reset between scripts.
 * Paths are looked up when their line runs, so an object must exist by then, often after a wait.
 */
#include "tools/play/Player.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Clock.h"
#include "game/leave/ParentsGateOut.h"

namespace play {

using engine::DisplayObject;
using engine::DisplayObjectContainer;

// The app and the backend are held by reference and must outlive the player.
Player::Player(engine::App& app, engine::HeadlessBackend& backend, std::string outDir)
    : app_(app), backend_(backend), outDir_(std::move(outDir)) {}

// The result is false in all cases, so callers can record an error and leave with one return.
bool Player::fail(const std::string& msg) {
    errors_.push_back(msg);
    engine::log("[play] " + msg);
    return false;
}

void Player::step() {
    Uint64 start = SDL_GetPerformanceCounter();
    app_.step();
    // Counter ticks become milliseconds: 160000 ticks at 10000000 a second are 16 ms.
    frameMs_.push_back(double(SDL_GetPerformanceCounter() - start) * 1000.0 /
                       double(SDL_GetPerformanceFrequency()));
}

void Player::frames(int n) {
    // An app that exits ends the loop early, and a count of zero or less runs nothing.
    for (int i = 0; i < n && app_.running(); ++i) step();
}

bool Player::untilNetworkIdle(double maxMs) {
    // Requests may start a few frames from now: wait for one to be in flight first, then for none.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(std::int64_t(maxMs * 1000.0));
    // Stays true once a request has been seen. Without it the wait would end at once when the
    // request starts a few frames later; if none ever starts, the wait runs to its limit.
    bool busy = false;
    while (app_.running()) {
        bool inFlight = engine::run().http().pendingCount() > 0;
        busy = busy || inFlight;
        if (busy && !inFlight) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        step();
        // Gives real time to the answers, since frames here do not wait for the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The app exited during the wait, which does not count as a timeout.
    return true;
}

void Player::millis(double ms) {
    // This is the run's virtual clock, so the wait does not depend on the machine's speed. The
    // small slack below absorbs rounding: a clock at 49.9999999 for an end of 50 does not cost
    // another frame.
    double end = engine::run().clock().nowMs() + ms;
    while (engine::run().clock().nowMs() < end - 1e-6 && app_.running()) step();
}

void Player::press(double x, double y) {
    // The position is kept for a script's release line without coordinates.
    px_ = x, py_ = y;
    app_.pointerDown(x, y);
    // One frame passes after each input, so a tap takes two frames and the app sees the press
    // before the release.
    frames(1);
}
void Player::move(double x, double y) {
    px_ = x, py_ = y;
    app_.pointerMove(x, y);
    frames(1);
}
void Player::release(double x, double y) {
    px_ = x, py_ = y;
    app_.pointerUp(x, y);
    frames(1);
}
void Player::tap(double x, double y) {
    press(x, y);
    release(x, y);
}

void Player::drag(double x1, double y1, double x2, double y2, int steps) {
    press(x1, y1);
    // At least one move is made, which also avoids a division by zero. From x 0 to 100 in 10 steps
    // the moves go to 10, 20 and so on up to 100, so the pointer is at the end point before the
    // release.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    release(x2, y2);
}

void Player::key(int code) {
    app_.key(code);
    frames(1);
}
void Player::background() {
    app_.goBackground();
    frames(1);
}
void Player::foreground() {
    app_.goForeground();
    frames(1);
}

std::shared_ptr<DisplayObject> Player::find(const std::string& path) const {
    auto& stage = app_.stage();
    // The full path from the stage wins. After that the stage's children are tried in order and
    // the first match is taken, so a name shared by two of them gives the earlier one.
    if (auto o = stage.findPath(path)) return o;
    for (auto& top : stage.children()) {
        if (auto c = std::dynamic_pointer_cast<DisplayObjectContainer>(top))
            if (auto o = c->findPath(path)) return o;
    }
    return nullptr;
}

// One hidden ancestor is enough to hide the object, and an object that is not on a stage does not
// count as shown. Transparency and covering objects are not looked at.
static bool shownOnStage(const DisplayObject& o) {
    for (const DisplayObject* p = &o; p; p = p->parent())
        if (!p->visible) return false;
    return o.stage() != nullptr;
}

bool Player::press(const std::string& path) {
    auto o = find(path);
    if (!o || !shownOnStage(*o)) return fail("nothing shown at " + path);
    engine::Rect b = o->getBounds(nullptr);
    // The object only supplies the point: bounds of 100 x 40 at (200, 300) give a press at (250,
    // 320), and the app decides what receives it.
    press(b.x + b.width / 2, b.y + b.height / 2);
    return true;
}

bool Player::tap(const std::string& path) {
    auto o = find(path);
    if (!o || !shownOnStage(*o)) return fail("nothing shown at " + path);
    engine::Rect b = o->getBounds(nullptr);
    tap(b.x + b.width / 2, b.y + b.height / 2);
    return true;
}

std::string Player::screenshot(const std::string& name) {
    // Draws the current state without stepping, so a screenshot does not advance the game.
    app_.render();
    std::string path = (outDir_.empty() ? std::string(".") : outDir_) + "/" + name + ".png";
    if (!backend_.savePng(path)) {
        fail("screenshot " + name + " failed");
        return "";
    }
    shots_.push_back(path);
    return path;
}

// A second command of the same name replaces the first. The built-in lines are matched earlier, so
// a host command cannot take over a line they accept.
void Player::addCommand(const std::string& name, Command fn) { commands_[name] = std::move(fn); }

bool Player::runLine(const std::string& raw) {
    // Without a # find gives npos and the whole line is kept. A # inside an argument starts a
    // comment as well.
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return true;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto numArg = [&](size_t i, double& v) {
        if (i >= args.size()) return false;
        try {
            size_t used = 0;
            v = std::stod(args[i], &used);
            // The whole argument has to be a number: "12px" stops after 2 of 4 characters and is
            // refused.
            return used == args[i].size();
        } catch (...) {
            return false;
        }
    };
    // The 10 is the number of drag steps when the fifth argument is left out.
    double a = 0, b = 0, c = 0, d = 0, e = 10;
    bool twoNums = numArg(0, a) && numArg(1, b);
    // The arguments are part of the conditions, so "wait x" matches no branch here and ends as a
    // line that cannot be read.
    if (cmd == "wait" && numArg(0, a)) {
        frames(int(a));
    } else if (cmd == "waitnet") {
        double maxMs = 5000;
        if (!args.empty() && !numArg(0, maxMs)) return fail("waitnet takes a number of milliseconds");
        // Running out of time is logged but does not fail the line.
        if (!untilNetworkIdle(maxMs))
            engine::log("[play] requests still in flight after " + std::to_string(int(maxMs)) + " ms");
    } else if (cmd == "waitms" && numArg(0, a)) {
        millis(a);
    } else if ((cmd == "press" || cmd == "tap") && twoNums) {
        cmd == "press" ? press(a, b) : tap(a, b);
    } else if ((cmd == "press" || cmd == "tap") && args.size() == 1) {
        return cmd == "press" ? press(args[0]) : tap(args[0]);
    } else if (cmd == "move" && twoNums) {
        move(a, b);
    } else if (cmd == "release") {
        // Without two numbers the pointer goes up where it last was.
        twoNums ? release(a, b) : release(px_, py_);
    } else if (cmd == "drag" && twoNums && numArg(2, c) && numArg(3, d)) {
        numArg(4, e);
        drag(a, b, c, d, int(e));
    } else if (cmd == "gate" && args.size() == 1 && (args[0] == "pass" || args[0] == "fail")) {
        // A grown-up answers the check before a link out: the right sum, or the close button.
        auto* gate = nimbleton::ParentsGateOut::current();
        if (!gate) return fail("no grown-ups' check on screen");
        auto target = args[0] == "pass" ? gate->buttonFor(gate->result()) : gate->closeButton();
        if (!target) return fail("the check has no button to press");
        // Measured against the stage, because tap takes stage coordinates.
        auto r = target->getBounds(&app_.stage());
        tap(r.x + r.width / 2, r.y + r.height / 2);
    } else if (cmd == "key" && args.size() == 1) {
        if (args[0] == "back")
            key(engine::Keys::BACK);
        else if (args[0] == "menu")
            key(engine::Keys::MENU);
        else if (args[0] == "search")
            key(engine::Keys::SEARCH);
        else if (numArg(0, a))
            key(int(a));
        else
            return fail("unknown key " + args[0]);
    } else if (cmd == "background") {
        background();
    } else if (cmd == "foreground") {
        foreground();
    } else if (cmd == "screenshot" && args.size() == 1) {
        // A failed screenshot has already recorded its error, so none is added here.
        return !screenshot(args[0]).empty();
    } else if (cmd == "expect" && args.size() == 1) {
        // The object only has to exist; a hidden one passes too, unlike with tap and press.
        if (!find(args[0])) return fail("expected an object at " + args[0]);
    } else if (auto it = commands_.find(cmd); it != commands_.end()) {
        if (!it->second(args)) return fail("cannot do the line: " + raw);
    } else {
        return fail("cannot read the line: " + raw);
    }
    return true;
}

bool Player::run(const std::string& script) {
    std::istringstream in(script);
    bool ok = true;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (!app_.running()) {
            // Blank lines and comments may follow the end; a command may not.
            auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#') continue;
            fail("line " + std::to_string(n) + " comes after the app has exited: " + line);
            ok = false;
            // One error is enough here, since no later command could run either.
            break;
        }
        if (!runLine(line)) {
            // The script goes on after a failed line, so one run can collect several errors.
            ok = false;
            engine::log("[play] line " + std::to_string(n) + " failed");
        }
    }
    return ok;
}

}  // namespace play
