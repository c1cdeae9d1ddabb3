#pragma once
// Tweens of numeric properties over a duration, quadratic ease-out unless told otherwise.
// A tween holds its target weakly and ends quietly when the target goes.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Subscription.h"

namespace engine {

class DisplayObject;

namespace Ease {
using Fn = double (*)(double);
double linear(double t);
double quadOut(double t);
double quadIn(double t);
double quadInOut(double t);
double backOut(double t);
double sineInOut(double t);
}  // namespace Ease

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    // Display object properties by name (x, y, scaleX, scaleY, rotation, alpha, width, height).
    static std::shared_ptr<Tween> to(const std::shared_ptr<DisplayObject>& target, double durationMs,
                                     std::vector<std::pair<std::string, double>> props, Ease::Fn ease = Ease::quadOut,
                                     std::function<void()> onComplete = nullptr, double delayMs = 0);
    // A linear fade of alpha.
    static std::shared_ptr<Tween> fade(const std::shared_ptr<DisplayObject>& target, double durationMs, double toAlpha,
                                       std::function<void()> onComplete = nullptr, double delayMs = 0);
    // Any numeric value: the guard ties the tween to its owner.
    static std::shared_ptr<Tween> custom(std::weak_ptr<const void> guard, Getter get, Setter set, double to,
                                         double durationMs, Ease::Fn ease = Ease::quadOut,
                                         std::function<void()> onComplete = nullptr, double delayMs = 0);
    // Stops every tween of this target (without completing them).
    static void killTweensOf(const void* target);
    // Runs all tweens one frame at the clock's time (the frame loop calls it).
    static void updateAll(double nowMs);
    static size_t activeCount();
    static void clearAll();

    void kill() {
        dead_ = true;
        onComplete_ = nullptr;
    }
    // A handle that kills the tween (without completing it) when dropped.
    static Subscription hold(const std::shared_ptr<Tween>& t) {
        return Subscription([w = std::weak_ptr<Tween>(t)] {
            if (auto p = w.lock()) p->kill();
        });
    }
    bool finished() const { return dead_; }

private:
    struct Prop {
        Getter get;
        Setter set;
        double from = 0, to = 0;
    };
    const void* key_ = nullptr;
    std::weak_ptr<const void> guard_;
    std::vector<Prop> props_;
    double start_ = 0, delay_ = 0, duration_ = 0;
    bool started_ = false, dead_ = false;
    Ease::Fn ease_ = Ease::quadOut;
    std::function<void()> onComplete_;
    void step(double nowMs);
    static void add(const std::shared_ptr<Tween>& t);
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace engine
