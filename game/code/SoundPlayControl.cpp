/*
 * Holds one sound per channel for the current run and stops the old sound before a new one starts.
 * Any name other than bg and games lands in the warn slot. The music is guarded by bgFlag, which
 * playSoundMethod() sets and stopSoundMethod() clears.
 */
#include "game/code/SoundPlayControl.h"

#include "engine/core/Run.h"
#include "engine/media/SoundChannel.h"
#include "engine/media/SoundSystem.h"

namespace nimbleton {

namespace {
struct Channels {
    std::shared_ptr<engine::SoundChannel> bg, games, warn;
    bool bgFlag = false;
};
Channels& state() { return engine::run().state<Channels>(); }
std::shared_ptr<engine::SoundChannel>& slot(const std::string& channel) {
    auto& s = state();
    if (channel == "bg") return s.bg;
    if (channel == "games") return s.games;
    return s.warn;
}
void stopSlot(std::shared_ptr<engine::SoundChannel>& c) {
    if (c) c->stop();
    c.reset();
}
}  // namespace

void SoundPlayControl::playSoundMethod(const std::string& channel, const std::string& sound, int count) {
    auto& s = state();
    if (channel == "bg") {
        // A request for different music is ignored too, until the channel is stopped through
        // stopSoundMethod().
        if (s.bgFlag) return;
        s.bgFlag = true;
        stopSlot(s.bg);
        s.bg = engine::run().sounds().play(sound, 1000);
        return;
    }
    auto& c = slot(channel);
    stopSlot(c);
    c = engine::run().sounds().play(sound, count);
}

void SoundPlayControl::stopSoundMethod(const std::string& channel) {
    if (channel == "bg") state().bgFlag = false;
    stopSlot(slot(channel));
}

bool SoundPlayControl::backgroundFlag() { return state().bgFlag; }

std::shared_ptr<engine::SoundChannel> SoundPlayControl::channel(const std::string& channel) {
    auto& c = slot(channel);
    // A sound that has ended may still sit in its slot, so it is returned only while it plays.
    return c && c->playing() ? c : nullptr;
}

}  // namespace nimbleton
