/*
 * Simulates playback by arithmetic: a start stores the time and the sound's length in a SoundPlay,
 * and takeFinished() completes the plays whose planned end has been reached by the time of the
 * latest update(). plays_ holds the history in start order, and playing_ maps the id of each
 * running channel to its index there. Code that removes or reorders entries of plays_ must
 * therefore rebuild playing_.
 */
#include "engine/media/RecordingSoundSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Three runs of 33.4 ms last 100.2 ms and end 101 ms after the start. The small subtraction keeps
// a product that lands a hair above a whole number, such as 300, from being rounded up to 301.
int64_t SoundPlay::plannedEndMs() const {
    return startMs + static_cast<int64_t>(std::ceil(soundMs * plays - 1e-9));
}

RecordingSoundSystem::RecordingSoundSystem(std::string folder) : library_(std::move(folder)) {}

RecordingSoundSystem::~RecordingSoundSystem() { detachAll(); }

bool RecordingSoundSystem::hasSound(const std::string& name) const {
    return soundDurationMs(name).has_value();
}

std::optional<double> RecordingSoundSystem::soundDurationMs(const std::string& name) const {
    // A virtual sound wins over a file of the same name.
    auto v = virtual_.find(name);
    if (v != virtual_.end()) return v->second;
    if (auto info = library_.info(name)) return info->durationMs();
    return std::nullopt;
}

void RecordingSoundSystem::addVirtualSound(const std::string& name, double durationMs) {
    // A negative length becomes 0, and such a sound completes at the next update. Plays already
    // started keep the length they copied.
    virtual_[name] = std::max(0.0, durationMs);
}

std::optional<SoundPlay> RecordingSoundSystem::lastPlay(const std::string& name) const {
    for (auto it = plays_.rbegin(); it != plays_.rend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

bool RecordingSoundSystem::isPlaying(const std::string& name) const {
    return std::any_of(playing_.begin(), playing_.end(),
                       [&](const auto& entry) { return plays_[entry.second].name == name; });
}

std::size_t RecordingSoundSystem::playCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(plays_.begin(), plays_.end(), [&](const SoundPlay& p) { return p.name == name; }));
}

std::vector<std::string> RecordingSoundSystem::playingNames() const {
    std::vector<std::string> names;
    for (const auto& p : plays_)
        if (p.playing()) names.push_back(p.name);
    return names;
}

void RecordingSoundSystem::clearRecord() {
    std::vector<SoundPlay> kept;
    for (const auto& p : plays_)
        if (p.playing()) kept.push_back(p);
    plays_ = std::move(kept);
    playing_.clear();
    // Dropping ended plays shifts the rest, so the indexes are built anew: a running play at index
    // 1 behind one ended play moves to 0.
    for (std::size_t i = 0; i < plays_.size(); ++i) playing_[plays_[i].channelId] = i;
}

// The pointer goes into plays_, so it is good only until the vector next grows or is replaced.
SoundPlay* RecordingSoundSystem::recordOf(int channelId) {
    auto it = playing_.find(channelId);
    return it == playing_.end() ? nullptr : &plays_[it->second];
}

bool RecordingSoundSystem::startChannel(SoundChannel& channel) {
    SoundPlay p;
    p.channelId = channel.id();
    p.name = channel.soundName();
    p.loops = channel.loops();
    p.plays = channel.plays();
    p.startMs = nowMs();
    p.soundMs = soundDurationMs(channel.soundName()).value_or(0.0);
    p.volume = channel.volume();
    // The size before push_back is the index the new record will get.
    playing_[p.channelId] = plays_.size();
    plays_.push_back(std::move(p));
    return true;
}

void RecordingSoundSystem::stopChannel(SoundChannel& channel) {
    // The record must be found before the erase, since recordOf() looks it up through playing_.
    if (SoundPlay* p = recordOf(channel.id())) p->stopMs = nowMs();
    playing_.erase(channel.id());
}

void RecordingSoundSystem::volumeChanged(SoundChannel& channel) {
    if (SoundPlay* p = recordOf(channel.id())) p->volume = channel.volume();
}

std::vector<int> RecordingSoundSystem::takeFinished() {
    std::vector<std::pair<int64_t, int>> ended;
    for (const auto& [id, index] : playing_) {
        int64_t end = plays_[index].plannedEndMs();
        if (end <= nowMs()) ended.emplace_back(end, id);
    }
    // Sorts by end time and then by id, so one large time step still reports completions in the
    // order they fell due.
    std::sort(ended.begin(), ended.end());
    std::vector<int> ids;
    for (const auto& [end, id] : ended) {
        // Stores the planned end, not the update time: a play due at 101 gets 101 even when
        // update() jumps from 90 to 120.
        plays_[playing_[id]].completeMs = end;
        playing_.erase(id);
        ids.push_back(id);
    }
    return ids;
}

}  // namespace engine
