/*
 * Builds small WAV files byte by byte in a temporary directory and checks what readWavInfo reports
 * for them. The free functions nest: u16 and u32 give little-endian numbers, chunk frames a body
 * with an id and size, and fmt and riff make the format chunk and the whole file. The fixture's
 * write stores the bytes and returns the path to hand to the reader. The last test plays files
 * from the same directory through RecordingSoundSystem, which takes their names without the
 * extension that write adds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/media/SoundLibrary.h"
#include "engine/media/WavInfo.h"

namespace engine {
namespace {

// Low byte first: 44100 is 0xAC44 and becomes 44 AC. The braces build the string from two separate
// characters, so a zero byte is kept and does not end the text.
std::string u16(unsigned v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string u32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}
std::string chunk(const std::string& id, const std::string& body) {
    // The size field counts the body without its padding: "abc" is stored with size 3 but takes up
    // four bytes.
    std::string s = id + u32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2) s.push_back('\0');
    return s;
}
std::string fmt(unsigned channels, unsigned rate, unsigned bits, unsigned format = 1) {
    // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4, and at 22050 frames a second a byte
    // rate of 88200.
    unsigned align = channels * bits / 8;
    return chunk("fmt ",
                 u16(format) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits));
}
std::string riff(const std::string& chunks) {
    // The RIFF size leaves out its own eight-byte header but counts the four letters of "WAVE".
    return "RIFF" + u32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

class WavInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("wavinfo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / (name + ".wav")).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(WavInfoTest, ReadsWellFormedHeaders) {
    struct Case {
        const char* label;
        std::string bytes;
        int channels, rate, format;
        uint64_t frames;
    };
    // The stereo data ends in half a frame: 22050 bytes / 4 = 5512.5, and only the 5512 whole
    // frames count. The extensible header carries 0xFFFE as its format, so the expected 3 has to
    // come from the sub-format behind the channel mask.
    const Case cases[] = {
        {"mono 16-bit", riff(fmt(1, 44100, 16) + chunk("data", std::string(44100 * 2, '\0'))), 1, 44100, 1,
         44100},
        {"stereo 16-bit", riff(fmt(2, 22050, 16) + chunk("data", std::string(22050, '\0'))), 2, 22050, 1,
         5512},
        // Odd-sized chunks are padded to an even size before the next one.
        {"odd LIST chunk first",
         riff(fmt(1, 8000, 8) + chunk("LIST", "abc") + chunk("data", std::string(800, '\x80'))), 1, 8000, 1,
         800},
        {"extensible float",
         riff(chunk("fmt ", u16(0xFFFE) + u16(1) + u32(48000) + u32(192000) + u16(4) + u16(32) + u16(22) +
                                u16(32) + u32(4) + u16(3) + std::string(14, '\0')) +
              chunk("data", std::string(4800 * 4, '\0'))),
         1, 48000, 3, 4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        auto info = readWavInfo(write("ok", c.bytes), error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->channels, c.channels);
        EXPECT_EQ(info->sampleRate, c.rate);
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->frames, c.frames);
    }
    std::string error;
    EXPECT_DOUBLE_EQ(readWavInfo(write("ok", cases[0].bytes), error)->durationMs(), 1000.0);
}

TEST_F(WavInfoTest, RejectsMalformedFiles) {
    std::string data = chunk("data", std::string(100, '\0'));
    struct Case {
        const char* label;
        std::string bytes;
    };
    // Put together by hand, because chunk writes the true size: here 1000 bytes are announced and
    // ten follow.
    std::string cut = riff(fmt(1, 44100, 16) + "data" + u32(1000) + std::string(10, '\0'));
    const Case cases[] = {
        {"empty", ""},
        {"only RIFF", "RIFF"},
        {"not WAVE", "RIFF" + u32(4) + "AVI "},
        {"text file", "hello, this is not a sound at all"},
        {"no format", riff(data)},
        {"no data", riff(fmt(1, 44100, 16))},
        {"zero channels", riff(fmt(0, 44100, 16) + data)},
        {"absurd rate", riff(fmt(1, 10, 16) + data)},
        {"compressed", riff(fmt(1, 44100, 4, 0x11) + data)},
        {"short fmt", riff(chunk("fmt ", "abcd") + data)},
        {"data cut short", cut},
        {"chunk size past the end", riff(fmt(1, 44100, 16) + "JUNK" + u32(0xFFFFFFF0u))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_FALSE(readWavInfo(write("bad", c.bytes), error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(readWavInfo((dir / "absent.wav").string(), error));
}

TEST_F(WavInfoTest, ABrokenSoundFileIsUnknownWithOneLogLine) {
    write("Broken", "RIFF....WAVEnothing");
    // 300 frames at 1000 a second last 300 ms, which sets the 299 and 300 used below.
    write("Fine", riff(fmt(1, 1000, 16) + chunk("data", std::string(300 * 2, '\0'))));
    LogCapture logs;
    RecordingSoundSystem sounds(dir.string());
    EXPECT_EQ(sounds.play("Broken"), nullptr);
    EXPECT_EQ(sounds.play("Broken"), nullptr);
    EXPECT_TRUE(logs.contains("[Sound] bad sound file"));
    // The first and last match being the same place means one line for two attempts.
    EXPECT_EQ(logs.text().find("bad sound file"), logs.text().rfind("bad sound file"));
    auto fine = sounds.play("Fine");
    ASSERT_NE(fine, nullptr);
    sounds.update(299);
    EXPECT_TRUE(fine->playing());
    sounds.update(300);
    EXPECT_FALSE(fine->playing());
}

}  // namespace
}  // namespace engine
