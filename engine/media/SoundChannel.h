#pragma once
// One playing sound: stoppable, with a volume and a completion callback. Made only by a
// SoundSystem; the system keeps it alive while it plays, so dropping the pointer does not stop it.
#include <functional>
#include <string>

namespace engine {

class SoundSystem;

class SoundChannel {
public:
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // Unique within its system, counting from 1.
    int id() const { return id_; }
    const std::string& soundName() const { return name_; }
    // The loop count as given to play(), and the number of times the sound runs from it.
    int loops() const { return loops_; }
    int plays() const { return plays_; }

    // True from play() until the last run ends or the channel is stopped.
    bool playing() const { return playing_; }
    // Stops at once. Stopping is not completing: onComplete is not called. Idempotent.
    void stop();

    // 0 (silent) to 1 (as recorded); values outside are clamped.
    void setVolume(double volume);
    double volume() const { return volume_; }

    // Called once when the sound has played all its runs to the end. Delivered only from
    // SoundSystem::update on the frame thread, never from the audio thread.
    std::function<void()> onComplete;

private:
    friend class SoundSystem;
    SoundChannel(SoundSystem* owner, int id, std::string name, int loops, int plays)
        : owner_(owner), id_(id), name_(std::move(name)), loops_(loops), plays_(plays) {}

    SoundSystem* owner_;  // cleared when the channel ends or the system goes away
    int id_;
    std::string name_;
    int loops_;
    int plays_;
    bool playing_ = true;
    double volume_ = 1.0;
};

}  // namespace engine
