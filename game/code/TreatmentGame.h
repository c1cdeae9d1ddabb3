#pragma once
// What the treatment games of levels 2 and 3 share: the two-minute countdown with its display, the
// home button, a tool dragged with the finger over the whole screen, and the way out to the win or
// fail screen. Every subscription is a handle held here or in the game, so dispose() (or the end
// of the game object) silences it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/time/Clock.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class TreatmentGame : public ScreenClip {
public:
    static constexpr int START_TIME = 120;
    static constexpr int PARTS = 3;

    int totalTimes = START_TIME;
    int totalCount = 0;
    engine::TimerPtr timer;  // the countdown, 1000 ms

    void construct() override;
    void pauseGame() override;
    void continueGame() override;
    // Ends the game: every handle dropped, timers stopped, the side game closed, off its layer.
    virtual void dispose();

    // True once the level is won (the win on its way), lost, left or disposed.
    bool ended() const { return ended_; }
    bool disposed() const { return disposed_; }
    bool dragging() const { return drag_.size() > 0; }
    // The press handle of a tool button is active (it reacts to presses).
    bool reacts(const std::string& button) const;

protected:
    // One countdown second has gone; the game shows it as it likes.
    virtual void showCountdown() = 0;
    // The side game, if one was opened.
    virtual void disposeSideGame() = 0;

    void setUpCountdown();
    void startCountdown();
    void stopCountdown();
    void subscribeHome();
    void unsubscribeHome() { home_.reset(); }
    // Subscribes (or drops, with nullptr) the press of a named child.
    void onPress(const std::string& child, std::function<void()> fn);
    // Screen-wide pointer move and up while a tool is dragged.
    void beginDrag(std::function<void(engine::Point)> move, std::function<void(engine::Point)> up);
    void endDrag() { drag_.clear(); }
    // The pointer in the game's coordinates.
    engine::Point pointer() const;
    // Both ways out: the game goes and the shell shows the screen.
    void leaveFor(const std::string& screen);
    // The level is won: the countdown no longer runs, and after `ms` the win screen comes.
    void winAfter(double ms);

    engine::MovieClipPtr clip(const std::string& name) const { return child<engine::MovieClip>(name); }
    static void show(const engine::DisplayObjectPtr& o, bool on) {
        if (o) o->visible = on;
    }
    // While a side game covers the room (everything below its top edge), the room is not drawn:
    // only its edges (`roomTop`, `roomEdge1`, `roomEdge2`), the countdown and the home button show above the
    // side game. nullptr draws the whole room again.
    void coverRoom(const engine::DisplayObjectPtr& side);
    // Shows a child of a clip and hides another, where they exist (faces).
    static void swap(const engine::MovieClipPtr& in, const std::string& showName,
                     const std::string& hideName);

    bool ended_ = false;

private:
    void onCountdown();

    bool disposed_ = false;
    engine::Subscription tick_, home_, win_;
    engine::Subscriptions drag_;
    std::vector<std::pair<std::string, engine::Subscription>> presses_;
};

}  // namespace nimbleton
