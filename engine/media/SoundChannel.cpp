#include "engine/media/SoundChannel.h"

#include <algorithm>

#include "engine/media/SoundSystem.h"

namespace engine {

void SoundChannel::stop() {
    if (!playing_) return;
    playing_ = false;
    SoundSystem* owner = owner_;
    owner_ = nullptr;
    // The system drops its reference here, which may be the last one: touch no member after.
    if (owner) owner->channelStopped(*this);
}

void SoundChannel::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (playing_ && owner_) owner_->channelVolumeChanged(*this);
}

}  // namespace engine
