#pragma once
// Plays sound assets by name. One system is installed for the whole app (the SDL_mixer backend on
// a desktop, the recording backend in headless runs and tests); the frame loop calls update()
// once per frame, which is where completions are delivered.
//
// Loop counts follow the classic `play(startTime, loops)` rule the game was written against: the
// count is the total number of runs, so 0 and 1 both play once, N plays N times, and a large
// number (the music uses 1000) keeps a loop going for as long as anyone will listen. A negative
// count plays once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/SoundChannel.h"

namespace engine {

class SoundSystem : public std::enable_shared_from_this<SoundSystem> {
public:
    virtual ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Runs of the sound for a loop count (see above).
    static int playsFor(int loops) { return loops > 1 ? loops : 1; }

    // Starts the sound from its beginning on a new channel. An unknown or invalid name, or a
    // sound the backend cannot start, gives nullptr and a log line.
    std::shared_ptr<SoundChannel> play(const std::string& name, int loops = 0);
    // Advances the system's time to nowMs (milliseconds on the app clock; a smaller value than
    // before is ignored) and calls onComplete of every channel that has finished.
    void update(int64_t nowMs);
    // Stops every playing channel (no completions).
    void stopAll();

    int64_t nowMs() const { return now_; }
    std::size_t playingCount() const { return active_.size(); }
    virtual bool hasSound(const std::string& name) const = 0;

protected:
    SoundSystem() = default;

    // Backend hooks, all on the frame thread. startChannel returns false when the sound cannot
    // start (the backend logs why); stopChannel is called at most once per started channel.
    virtual bool startChannel(SoundChannel& channel) = 0;
    virtual void stopChannel(SoundChannel& channel) = 0;
    virtual void volumeChanged(SoundChannel& channel) {}
    // Ids of started channels whose last run has ended by nowMs(), each once, in the order they
    // ended as far as the backend can tell.
    virtual std::vector<int> takeFinished() = 0;

    // Ends every channel without calling the backend; backends call it first in their destructor.
    void detachAll();

private:
    friend class SoundChannel;
    void channelStopped(SoundChannel& channel);
    void channelVolumeChanged(SoundChannel& channel) { volumeChanged(channel); }

    std::map<int, std::shared_ptr<SoundChannel>> active_;
    int nextId_ = 1;
    int64_t now_ = 0;
};

}  // namespace engine
