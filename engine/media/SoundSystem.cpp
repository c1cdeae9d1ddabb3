#include "engine/media/SoundSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/media/SoundLibrary.h"

namespace engine {
SoundSystem::~SoundSystem() { detachAll(); }

std::shared_ptr<SoundChannel> SoundSystem::play(const std::string& name, int loops) {
    if (!SoundLibrary::isValidName(name)) {
        log("[Sound] invalid sound name \"" + printableSoundName(name) + "\"");
        return nullptr;
    }
    if (!hasSound(name)) {
        log("[Sound] unknown sound \"" + name + "\"");
        return nullptr;
    }
    std::shared_ptr<SoundChannel> channel(new SoundChannel(this, nextId_++, name, loops, playsFor(loops)));
    if (!startChannel(*channel)) {
        channel->playing_ = false;
        channel->owner_ = nullptr;
        return nullptr;
    }
    active_.emplace(channel->id(), channel);
    return channel;
}

void SoundSystem::update(int64_t nowMs) {
    // A completion handler may install another system, which would release this one mid-loop.
    auto keepAlive = weak_from_this().lock();
    now_ = std::max(now_, nowMs);
    std::vector<std::shared_ptr<SoundChannel>> done;
    for (int id : takeFinished()) {
        auto it = active_.find(id);
        if (it == active_.end()) continue;
        done.push_back(it->second);
        active_.erase(it);
        done.back()->playing_ = false;
        done.back()->owner_ = nullptr;
    }
    // All bookkeeping is finished before the first handler runs, so handlers may play, stop or
    // drop channels freely. The handler is copied: it may reassign onComplete while it runs.
    for (auto& channel : done) {
        auto handler = channel->onComplete;
        if (handler) handler();
    }
}

void SoundSystem::stopAll() {
    // stop() erases from active_, so walk a copy.
    auto channels = active_;
    for (auto& entry : channels) entry.second->stop();
}

void SoundSystem::channelStopped(SoundChannel& channel) {
    auto it = active_.find(channel.id());
    if (it == active_.end()) return;
    auto keep = it->second;
    active_.erase(it);
    stopChannel(channel);
}

void SoundSystem::detachAll() {
    for (auto& entry : active_) {
        entry.second->playing_ = false;
        entry.second->owner_ = nullptr;
    }
    active_.clear();
}

}  // namespace engine
