/*
 * Plays WAV files through SDL_mixer, which is loaded at run time, so its absence is an ordinary
 * failure that open() reports. Starting a sound caches its chunk by name, picks a free mixer
 * channel and notes that channel's finish count in voices_. The audio thread later raises the
 * count, and takeFinished() on the frame thread turns the difference into a finished id. The
 * callback touches just the counters, so voices_ and chunks_ need no lock.
 */
#include "engine/media/MixerSoundSystem.h"

#include <SDL.h>
#include <SDL_loadso.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <type_traits>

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

// Maps 0..1 to SDL_mixer's 0..128, rounded to nearest: 0.3 gives 38.4 and so 38. SoundChannel
// clamps the volume beforehand; a negative result would make Mix_Volume query the volume instead
// of setting it.
int mixerVolume(double volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

}  // namespace

// The pointer types come from SDL_mixer's own declarations through decltype, so they can't drift
// from the header. Use the pointers only after load() has returned true.
struct MixerSoundSystem::Api {
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_ChannelFinished) ChannelFinished = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;

    // Loads SDL_mixer by its names on the platforms we build for. The library stays loaded: its
    // audio thread may still call back until the device closes.
    bool load() {
        void* lib = nullptr;
        for (const char* name :
             {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so", "SDL2_mixer.dll", "libSDL2_mixer-2.0.0.dylib"})
            if ((lib = SDL_LoadObject(name))) break;
        if (!lib) return false;
        // Stores the symbol in the given member, cast to that member's own type, and tells whether
        // it was found; the && chain below stops at the first missing one.
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, name));
            return fn != nullptr;
        };
        return get(OpenAudio, "Mix_OpenAudio") && get(AllocateChannels, "Mix_AllocateChannels") &&
               get(ChannelFinished, "Mix_ChannelFinished") && get(HaltChannel, "Mix_HaltChannel") &&
               get(FreeChunk, "Mix_FreeChunk") && get(CloseAudio, "Mix_CloseAudio") &&
               get(LoadWAV_RW, "Mix_LoadWAV_RW") && get(Playing, "Mix_Playing") &&
               get(Volume, "Mix_Volume") && get(PlayChannelTimed, "Mix_PlayChannelTimed");
    }
};

std::shared_ptr<MixerSoundSystem> MixerSoundSystem::open(std::string folder) {
    if (g_open) {
        log("[Sound] audio is already open");
        return nullptr;
    }
    // The library comes first because a failure here leaves nothing to undo; once
    // SDL_InitSubSystem has succeeded, a failure must quit the subsystem again.
    auto api = std::make_unique<Api>();
    if (!api->load()) {
        log("[Sound] SDL_mixer is not installed: the game plays without sound");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("[Sound] audio unavailable: ") + SDL_GetError());
        return nullptr;
    }
    if (api->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log(std::string("[Sound] audio unavailable: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL_mixer starts with 8 channels, while freeMixerChannel() searches as many as there are
    // counters.
    api->AllocateChannels(kMixerChannels);
    api->ChannelFinished(onChannelFinished);
    g_open = true;
    return std::shared_ptr<MixerSoundSystem>(new MixerSoundSystem(std::move(folder), std::move(api)));
}

MixerSoundSystem::MixerSoundSystem(std::string folder, std::unique_ptr<Api> api)
    : library_(std::move(folder)), api_(std::move(api)) {}

// Detaching first cuts the SoundChannel objects off, so a later stop() on one can't reach this
// object. The callback is removed before the halt, so halted channels are not counted. Chunks are
// freed once no channel plays them, and g_open falls last, when the device is released and a new
// open() may succeed.
MixerSoundSystem::~MixerSoundSystem() {
    detachAll();
    api_->ChannelFinished(nullptr);
    api_->HaltChannel(-1);
    for (auto& entry : chunks_) api_->FreeChunk(entry.second);
    api_->CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

bool MixerSoundSystem::hasSound(const std::string& name) const { return library_.pathOf(name).has_value(); }

Mix_Chunk* MixerSoundSystem::chunk(const std::string& name) {
    auto it = chunks_.find(name);
    if (it != chunks_.end()) return it->second;
    auto path = library_.pathOf(name);
    if (!path) return nullptr;
    // The 1 hands the stream to SDL_mixer, which closes it. A failed load is not cached, so the
    // next play tries the file again.
    Mix_Chunk* loaded = api_->LoadWAV_RW(SDL_RWFromFile(path->c_str(), "rb"), 1);
    if (!loaded) {
        log("[Sound] cannot load " + *path + ": " + SDL_GetError());
        return nullptr;
    }
    chunks_.emplace(name, loaded);
    return loaded;
}

// A channel must pass both tests. If the sound on channel 0 has ended but takeFinished() has not
// run yet, Playing(0) is already 0 while a voice still holds it, so the search moves on to channel
// 1. Gives -1 when every channel is taken.
int MixerSoundSystem::freeMixerChannel() const {
    for (int c = 0; c < kMixerChannels; ++c) {
        bool ours = false;
        for (const auto& entry : voices_) ours = ours || entry.second.mixerChannel == c;
        if (!ours && !api_->Playing(c)) return c;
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
    // Read before the play starts: a very short sound could end before a later read, and its
    // completion would then never be noticed.
    unsigned before = g_finishCounts[c].load(std::memory_order_acquire);
    // A mixer channel keeps the volume of its previous sound, so it is set on every start, before
    // the first samples are mixed.
    api_->Volume(c, mixerVolume(channel.volume()));
    // SDL_mixer counts repeats after the first run, so 3 plays are passed as 2. plays() is at
    // least 1, so this never becomes -1, which would loop forever. The last -1 means no time
    // limit.
    if (api_->PlayChannelTimed(c, data, channel.plays() - 1, -1) < 0) {
        log("[Sound] cannot play \"" + channel.soundName() + "\": " + SDL_GetError());
        return false;
    }
    voices_[channel.id()] = Voice{c, before};
    return true;
}

void MixerSoundSystem::stopChannel(SoundChannel& channel) {
    auto it = voices_.find(channel.id());
    if (it == voices_.end()) return;
    int c = it->second.mixerChannel;
    // With the voice gone, the count that halting adds is not compared, so a stopped sound is not
    // reported as completed.
    voices_.erase(it);
    api_->HaltChannel(c);
}

void MixerSoundSystem::volumeChanged(SoundChannel& channel) {
    auto it = voices_.find(channel.id());
    if (it != voices_.end()) api_->Volume(it->second.mixerChannel, mixerVolume(channel.volume()));
}

std::vector<int> MixerSoundSystem::takeFinished() {
    std::vector<int> ids;
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Inequality also holds when the counter wraps to 0. Ids come out ascending, as voices_ is
        // sorted by id, so sounds that ended between two updates are listed in start order.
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
