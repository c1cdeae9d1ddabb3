#include "engine/media/MixerSoundSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/RecordingSoundSystem.h"

namespace engine {
namespace {

constexpr int kMixerChannels = 32;

// Each mixer channel counts the runs that ended on it. The audio thread only increments; the
// frame thread notes the count when it starts a channel and sees it change when that play ends.
// We pick the channel ourselves and reuse it only after its end was seen, so a count change can
// never belong to another play. Static storage: the callback may fire until the device closes.
std::atomic<unsigned> g_finishCounts[kMixerChannels];
bool g_open = false;

void SDLCALL onChannelFinished(int channel) {
    if (channel >= 0 && channel < kMixerChannels)
        g_finishCounts[channel].fetch_add(1, std::memory_order_release);
}

int mixerVolume(double volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

}  // namespace

std::shared_ptr<MixerSoundSystem> MixerSoundSystem::open(std::string folder) {
    if (g_open) {
        log("[Sound] audio is already open");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("[Sound] audio unavailable: ") + SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log(std::string("[Sound] audio unavailable: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kMixerChannels);
    Mix_ChannelFinished(onChannelFinished);
    g_open = true;
    return std::shared_ptr<MixerSoundSystem>(new MixerSoundSystem(std::move(folder)));
}

MixerSoundSystem::MixerSoundSystem(std::string folder) : library_(std::move(folder)) {}

MixerSoundSystem::~MixerSoundSystem() {
    detachAll();
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    for (auto& entry : chunks_) Mix_FreeChunk(entry.second);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

bool MixerSoundSystem::hasSound(const std::string& name) const { return library_.pathOf(name).has_value(); }

Mix_Chunk* MixerSoundSystem::chunk(const std::string& name) {
    auto it = chunks_.find(name);
    if (it != chunks_.end()) return it->second;
    auto path = library_.pathOf(name);
    if (!path) return nullptr;
    Mix_Chunk* loaded = Mix_LoadWAV(path->c_str());
    if (!loaded) {
        log("[Sound] cannot load " + *path + ": " + Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(name, loaded);
    return loaded;
}

int MixerSoundSystem::freeMixerChannel() const {
    for (int c = 0; c < kMixerChannels; ++c) {
        bool ours = false;
        for (const auto& entry : voices_) ours = ours || entry.second.mixerChannel == c;
        if (!ours && !Mix_Playing(c)) return c;
    }
    return -1;
}

bool MixerSoundSystem::startChannel(SoundChannel& channel) {
    Mix_Chunk* data = chunk(channel.soundName());
    if (!data) return false;
    int c = freeMixerChannel();
    if (c < 0) {
        log("[Sound] no free channel for \"" + channel.soundName() + "\"");
        return false;
    }
    unsigned before = g_finishCounts[c].load(std::memory_order_acquire);
    Mix_Volume(c, mixerVolume(channel.volume()));
    if (Mix_PlayChannel(c, data, channel.plays() - 1) < 0) {
        log("[Sound] cannot play \"" + channel.soundName() + "\": " + Mix_GetError());
        return false;
    }
    voices_[channel.id()] = Voice{c, before};
    return true;
}

void MixerSoundSystem::stopChannel(SoundChannel& channel) {
    auto it = voices_.find(channel.id());
    if (it == voices_.end()) return;
    int c = it->second.mixerChannel;
    voices_.erase(it);
    Mix_HaltChannel(c);
}

void MixerSoundSystem::volumeChanged(SoundChannel& channel) {
    auto it = voices_.find(channel.id());
    if (it != voices_.end()) Mix_Volume(it->second.mixerChannel, mixerVolume(channel.volume()));
}

std::vector<int> MixerSoundSystem::takeFinished() {
    std::vector<int> ids;
    for (auto it = voices_.begin(); it != voices_.end();) {
        unsigned now = g_finishCounts[it->second.mixerChannel].load(std::memory_order_acquire);
        if (now != it->second.finishCountAtStart) {
            ids.push_back(it->first);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    return ids;
}

std::shared_ptr<SoundSystem> makeDesktopSoundSystem(const std::string& folder) {
    if (auto mixer = MixerSoundSystem::open(folder)) return mixer;
    log("[Sound] no audio device: sounds are silent");
    return std::make_shared<RecordingSoundSystem>(folder);
}

}  // namespace engine
