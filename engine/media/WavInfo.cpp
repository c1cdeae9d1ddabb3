/*
 * Walks the chunks of a RIFF file from offset 12, checks the format chunk and stops at the data
 * chunk, whose size gives the frame count. Samples are never read. Sizes from the file are
 * compared with the real file size before the format and data chunks are accepted, and offsets are
 * 64-bit, so adding a 32-bit chunk size can't wrap.
 */
#include "engine/media/WavInfo.h"

#include <array>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

uint32_t le32(const unsigned char* p) {
    // The bytes are widened before shifting, because a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool readAt(std::ifstream& f, uint64_t offset, unsigned char* out, std::size_t n) {
    // An earlier short read leaves the stream in a failed state, in which seeking would fail as
    // well.
    f.clear();
    f.seekg(static_cast<std::streamoff>(offset));
    f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(f.gcount()) == n;
}

}  // namespace

std::optional<WavInfo> readWavInfo(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open file";
        return std::nullopt;
    }
    f.seekg(0, std::ios::end);
    auto fileSize = static_cast<uint64_t>(f.tellg());

    std::array<unsigned char, 12> riff{};
    if (!readAt(f, 0, riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }

    WavInfo info;
    bool haveFormat = false;
    uint64_t pos = 12;
    // A chunk count limit keeps a file of many tiny chunks from spinning for long.
    for (int chunks = 0; chunks < 4096 && pos + 8 <= fileSize; ++chunks) {
        std::array<unsigned char, 8> head{};
        if (!readAt(f, pos, head.data(), head.size())) break;
        uint64_t size = le32(head.data() + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            std::array<unsigned char, 40> fmt{};
            // Takes at most 40 bytes, enough for the extensible layout; a plain 16-byte chunk
            // leaves the rest of fmt zero.
            if (size < 16 || body + size > fileSize ||
                !readAt(f, body, fmt.data(), static_cast<std::size_t>(size < 40 ? size : 40))) {
                error = "format chunk is too short";
                return std::nullopt;
            }
            info.format = le16(fmt.data());
            info.channels = le16(fmt.data() + 2);
            info.sampleRate = static_cast<int>(le32(fmt.data() + 4));
            info.blockAlign = le16(fmt.data() + 12);
            info.bitsPerSample = le16(fmt.data() + 14);
            if (info.format == 0xFFFE) {
                if (size < 40) {
                    error = "extensible format chunk is too short";
                    return std::nullopt;
                }
                // The extensible header keeps the real format code in the first two bytes of its
                // sub-format field, at offset 24.
                info.format = le16(fmt.data() + 24);
            }
            bool bitsOk = info.format == 1
                              ? (info.bitsPerSample == 8 || info.bitsPerSample == 16 ||
                                 info.bitsPerSample == 24 || info.bitsPerSample == 32)
                              : (info.format == 3 && (info.bitsPerSample == 32 || info.bitsPerSample == 64));
            // The block size must match: 2 channels of 16 bits need 4 bytes. This also rules out
            // 0, by which the frame count below would be divided. A rate too large for int turns
            // negative and fails the lower limit.
            if (!bitsOk || info.channels < 1 || info.channels > 8 || info.sampleRate < 1000 ||
                info.sampleRate > 384000 || info.blockAlign != info.channels * info.bitsPerSample / 8) {
                error = "unsupported or implausible sample format";
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (!haveFormat) {
                error = "data chunk before the format chunk";
                return std::nullopt;
            }
            if (body + size > fileSize) {
                error = "data chunk is cut short";
                return std::nullopt;
            }
            // Leftover bytes that don't fill a frame are dropped. 176400 bytes in blocks of 4 give
            // 44100 frames, one second at 44100 Hz.
            info.frames = size / static_cast<uint64_t>(info.blockAlign);
            return info;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a 5-byte
        // chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        pos = body + size + (size & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return std::nullopt;
}

}  // namespace engine
