#pragma once
// The three sound channels of the game, one sound each: "bg" carries the music, "games" the game
// effects, and every other name (in practice "warn") the warnings. A new sound on a channel stops
// the one before; the music is started once and not restarted while it plays.
#include <memory>
#include <string>

namespace engine {
class SoundChannel;
}

namespace nimbleton {

class SoundPlayControl {
public:
    // Plays the named sound on the channel. Count is the loop count of effects (0 plays once);
    // the music always loops 1000 times.
    static void playSoundMethod(const std::string& channel, const std::string& sound, int count = 0);
    static void stopSoundMethod(const std::string& channel);

    // The music has been started and not stopped since.
    static bool backgroundFlag();
    // The sound a channel holds, if any (tests).
    static std::shared_ptr<engine::SoundChannel> channel(const std::string& channel);
};

}  // namespace nimbleton
