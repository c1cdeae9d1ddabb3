/*
 * Checks a stored text format: a 2-byte big-endian count, then that many bytes of UTF-8. Good
 * texts go in through LengthPrefixedFile::write and are checked both as raw bytes and through
 * read. Damaged files are planted with AppFolders::writeText, so read meets bytes that write would
 * not produce. A refusal is checked twice, by the returned value and by the line that a
 * LogCapture, made before the call, has picked up.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/AppFolders.h"
#include "engine/store/LengthPrefixedFile.h"
#include "tests/engine/store/TempDir.h"

namespace {

using engine::AppFolders;
using engine::LengthPrefixedFile;

class LengthPrefixedFileTest : public ::testing::Test {
protected:
    enginetest::TempDir dir;
    // TempDir makes only the outer folder, so the first write here also has to create the
    // subfolder.
    std::filesystem::path file = dir / "privacyPolicyTarnwick/privacypolicy.ptx";
};

TEST_F(LengthPrefixedFileTest, RoundTripStoresABigEndianCountAndTheBytes) {
    // The empty text must come back as an empty string, not as none, and 65535 is the largest
    // count two bytes hold. Sizes are in bytes, so the mixed-script text counts more than its
    // characters.
    const std::string texts[] = {
        "",
        "1",
        "Привет, 你好, مرحبا, สวัสดี, नमस्ते, 😀",
        std::string(65535, 'a'),
    };
    for (const std::string& text : texts) {
        ASSERT_TRUE(LengthPrefixedFile::write(file, text)) << text.size();
        auto raw = *AppFolders::readText(file);
        ASSERT_EQ(raw.size(), text.size() + 2);
        EXPECT_EQ(static_cast<unsigned char>(raw[0]), (text.size() >> 8) & 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(raw[1]), text.size() & 0xFF);
        EXPECT_EQ(raw.substr(2), text);
        EXPECT_EQ(LengthPrefixedFile::read(file), text);
    }
}

TEST_F(LengthPrefixedFileTest, AFileThatHoldsNoSuchTextReadsAsNoneWithALogLine) {
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: no file at all
        const char* reason;
    };
    // Lengths are given because a zero byte would end a C string, and literals are split so that
    // "abc" is not read as more hex digits. Bytes 03 00 read high byte first give 3 * 256 = 768.
    const Case cases[] = {
        {"missing", std::nullopt, "does not exist"},
        {"empty", std::string(), "shorter than its 2-byte count"},
        {"one byte", std::string("\x00", 1), "shorter than its 2-byte count"},
        {"truncated",
         std::string("\x00\x05"
                     "abc",
                     5),
         "count 5 but only 3 bytes follow"},
        {"trailing bytes",
         std::string("\x00\x02"
                     "abcd",
                     6),
         "count 2 but 4 bytes follow"},
        {"count in little-endian order",
         std::string("\x03\x00"
                     "abc",
                     5),
         "count 768 but only 3"},
        {"not UTF-8", std::string("\x00\x02\xC3\x28", 4), "not UTF-8"},
        {"UTF-16 surrogate", std::string("\x00\x03\xED\xA0\x80", 5), "not UTF-8"},
    };
    for (const Case& c : cases) {
        // Without this the bytes of the previous case would still be there.
        std::filesystem::remove(file);
        if (c.bytes) {
            ASSERT_TRUE(AppFolders::writeText(file, *c.bytes));
        }
        engine::LogCapture log;
        EXPECT_FALSE(LengthPrefixedFile::read(file).has_value()) << c.what;
        EXPECT_TRUE(log.contains("[LengthPrefixedFile] no text in " + file.string())) << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << c.what << ": " << log.text();
    }
}

TEST_F(LengthPrefixedFileTest, AnOversizedTextIsRefusedAndTheStoredOneKept) {
    ASSERT_TRUE(LengthPrefixedFile::write(file, "cached page"));
    engine::LogCapture log;
    EXPECT_FALSE(LengthPrefixedFile::write(file, std::string(65536, 'a')));
    EXPECT_TRUE(log.contains("65536 bytes, more than the 65535"));
    EXPECT_EQ(LengthPrefixedFile::read(file), "cached page");
}

TEST_F(LengthPrefixedFileTest, TextThatIsNotUtf8IsRefused) {
    engine::LogCapture log;
    EXPECT_FALSE(LengthPrefixedFile::write(file, "\xFF\xFE"));
    EXPECT_TRUE(log.contains("not UTF-8"));
    EXPECT_FALSE(AppFolders::exists(file));
}

}  // namespace
