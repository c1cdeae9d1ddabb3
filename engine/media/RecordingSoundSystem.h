#pragma once
// A sound system without audio: it records every play and lets each sound run for its real
// length (read from the WAV header) times its runs, in the virtual time that update() gives. The
// headless backend and the tests use it; it is also the fallback when no audio device opens.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/SoundLibrary.h"
#include "engine/media/SoundSystem.h"

namespace engine {

struct SoundPlay {
    int channelId = 0;
    std::string name;
    int loops = 0;  // as given to play()
    int plays = 1;  // runs that follow from it
    int64_t startMs = 0;
    double soundMs = 0.0;               // one run
    std::optional<int64_t> stopMs;      // set when stopped
    std::optional<int64_t> completeMs;  // set when it ran to its end
    double volume = 1.0;

    bool playing() const { return !stopMs && !completeMs; }
    // When the last run ends if nothing stops it: the first millisecond at or after the exact end.
    int64_t plannedEndMs() const;
};

class RecordingSoundSystem final : public SoundSystem {
public:
    explicit RecordingSoundSystem(std::string folder = SoundLibrary::defaultFolder());
    ~RecordingSoundSystem() override;

    bool hasSound(const std::string& name) const override;
    // Length of one run, or nullopt for an unknown sound.
    std::optional<double> soundDurationMs(const std::string& name) const;
    // A sound without a file, for tests that need a chosen length.
    void addVirtualSound(const std::string& name, double durationMs);

    // Every play since construction (or the last clearRecord), in start order.
    const std::vector<SoundPlay>& plays() const { return plays_; }
    std::optional<SoundPlay> lastPlay(const std::string& name) const;
    bool isPlaying(const std::string& name) const;
    std::size_t playCount(const std::string& name) const;
    // Names of the sounds playing now, in start order.
    std::vector<std::string> playingNames() const;
    // Forgets the plays that have ended; playing ones stay on record.
    void clearRecord();

protected:
    bool startChannel(SoundChannel& channel) override;
    void stopChannel(SoundChannel& channel) override;
    void volumeChanged(SoundChannel& channel) override;
    std::vector<int> takeFinished() override;

private:
    SoundPlay* recordOf(int channelId);

    SoundLibrary library_;
    std::map<std::string, double> virtual_;
    std::vector<SoundPlay> plays_;
    std::map<int, std::size_t> playing_;  // channel id -> index in plays_
};

}  // namespace engine
