#pragma once
// The real sound system: SDL_mixer playing the WAV assets of one folder. Completions come from
// SDL_mixer's audio thread and are handed to the frame thread through per-channel counters, then
// delivered by update().
#include <map>
#include <memory>
#include <string>

#include "engine/media/SoundLibrary.h"
#include "engine/media/SoundSystem.h"

struct Mix_Chunk;

namespace engine {

class MixerSoundSystem final : public SoundSystem {
public:
    // Opens the audio device. Gives nullptr and a log line when SDL_mixer is not installed, audio
    // cannot open or another mixer system is already open (SDL_mixer has one device per process).
    static std::shared_ptr<MixerSoundSystem> open(std::string folder = SoundLibrary::defaultFolder());
    // Closes the device; destroy it before SDL_Quit.
    ~MixerSoundSystem() override;

    bool hasSound(const std::string& name) const override;
    const SoundLibrary& library() const { return library_; }

protected:
    bool startChannel(SoundChannel& channel) override;
    void stopChannel(SoundChannel& channel) override;
    void volumeChanged(SoundChannel& channel) override;
    std::vector<int> takeFinished() override;

private:
    struct Voice {
        int mixerChannel;
        unsigned finishCountAtStart;
    };
    // SDL_mixer's functions, from the library loaded when the first mixer opens (a start that never
    // opens audio does not load it and the libraries it brings).
    struct Api;
    MixerSoundSystem(std::string folder, std::unique_ptr<Api> api);
    Mix_Chunk* chunk(const std::string& name);
    int freeMixerChannel() const;

    SoundLibrary library_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, Voice> voices_;  // our channel id -> its mixer channel
    std::unique_ptr<Api> api_;
};

// The desktop choice: the mixer when the audio device opens, else a silent recording system over
// the same folder, so that completions still arrive on time.
std::shared_ptr<SoundSystem> makeDesktopSoundSystem(
    const std::string& folder = SoundLibrary::defaultFolder());

}  // namespace engine
