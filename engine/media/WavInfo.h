#pragma once
// Facts from the header of a RIFF/WAVE sound file: enough to know how long a sound lasts without
// decoding it (the recording backend times its plays with this).
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct WavInfo {
    int format = 0;  // 1 integer PCM, 3 float (the sub-format of an extensible header)
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    uint64_t frames = 0;

    double durationMs() const {
        return sampleRate > 0 ? static_cast<double>(frames) * 1000.0 / sampleRate : 0.0;
    }
};

// Reads the chunk headers of a WAVE file. A file that is not a well-formed PCM/float WAVE file
// (wrong magic, missing or implausible format, no data chunk, data cut short) gives nullopt and a
// reason in `error`; the caller decides how to log it.
std::optional<WavInfo> readWavInfo(const std::string& path, std::string& error);

}  // namespace engine
