#pragma once
// The scripted player: runs an app on the headless backend from a small script and writes
// screenshots and the log. Tests drive it in-process; the command line writes PNGs for people.
//
// Script lines (# starts a comment):
//   wait N            N frames            waitms N        N milliseconds of virtual time
//   waitnet [MS]      frames until a request has been in flight and none is (at most MS real time, 5000)
//   press X Y | press PATH                move X Y        release [X Y]
//   tap X Y | tap PATH                    drag X1 Y1 X2 Y2 [FRAMES]
//   key back|menu|search|NUMBER           background      foreground
//   screenshot NAME   writes NAME.png into the output folder
//   expect PATH       fails the run when no object is at PATH
//   gate pass|fail    a grown-up answers the check before a link out (the right sum, or close)
//   level N           (the game's player) sets main.levelId, so a script can open a later level
// PATH is a dotted path of instance names from the stage (for example gameLayer.KcSkin.playBt);
// the first name may also be found below the stage's top clip.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"

namespace play {

class Player {
public:
    // Runs on an app whose backend is a HeadlessBackend.
    Player(engine::App& app, engine::HeadlessBackend& backend, std::string outDir = "");

    // Runs a whole script; false (with errors()) when a line fails.
    bool run(const std::string& script);
    bool runLine(const std::string& line);
    const std::vector<std::string>& errors() const { return errors_; }
    // A script line of the host's own (false from it fails the line).
    using Command = std::function<bool(const std::vector<std::string>& args)>;
    void addCommand(const std::string& name, Command fn);

    void frames(int n);
    // Steps frames until the run's HTTP client has had a request in flight and has none now, or `maxMs`
    // of real time passed (frames run faster than real time here; answers arrive in real time). False on
    // the timeout.
    bool untilNetworkIdle(double maxMs);
    void millis(double ms);
    void press(double x, double y);
    void move(double x, double y);
    void release(double x, double y);
    void tap(double x, double y);
    // Presses the centre of the object at a path; false when it is missing or not visible.
    bool tap(const std::string& path);
    bool press(const std::string& path);
    void drag(double x1, double y1, double x2, double y2, int steps = 10);
    void key(int keyCode);
    void background();
    void foreground();
    // Writes the current frame; returns the file path ("" on failure).
    std::string screenshot(const std::string& name);

    std::shared_ptr<engine::DisplayObject> find(const std::string& path) const;
    std::vector<std::string> screenshots() const { return shots_; }
    // Wall-clock time of every frame the player ran, in milliseconds (see FrameTimes.h).
    const std::vector<double>& frameTimes() const { return frameMs_; }

private:
    engine::App& app_;
    engine::HeadlessBackend& backend_;
    std::string outDir_;
    double px_ = 640, py_ = 384;
    std::vector<std::string> errors_;
    std::vector<std::string> shots_;
    std::map<std::string, Command> commands_;
    std::vector<double> frameMs_;
    bool fail(const std::string& msg);
    void step();
};

}  // namespace play
