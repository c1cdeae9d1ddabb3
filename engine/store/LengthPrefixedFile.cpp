/*
 * Stores one UTF-8 text per file behind a 2-byte count, high byte first. write() checks the text
 * and passes it through encode(); read() loads the file and has decode() check the count and the
 * encoding, so both directions refuse the same texts. Failures give none or false, and read() logs
 * the reason.
 */
#include "engine/store/LengthPrefixedFile.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/store/AppFolders.h"

namespace engine {

// Decodes each sequence to its code point, since the bit patterns alone would let bad values
// through. E2 82 AC gives 2, then 0x82, then 0x20AC. An empty text is valid.
bool LengthPrefixedFile::isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the loop below, which would otherwise read past the end when the text
        // stops inside a sequence.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses values written longer than needed (C0 80 gives 0, below the 0x80 that two bytes
        // require), surrogates, and values above Unicode's last code point.
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::optional<std::string> LengthPrefixedFile::encode(std::string_view text) {
    if (text.size() > kMaxBytes) return std::nullopt;
    std::string out;
    out.reserve(text.size() + 2);
    // A text of 300 bytes starts with 01 2C. Two bytes count to 65535, so kMaxBytes must not
    // exceed that.
    out.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(text.size() & 0xFF));
    out.append(text);
    return out;
}

std::optional<std::string> LengthPrefixedFile::decode(std::string_view bytes, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Also keeps the subtractions of 2 below from wrapping around. Two zero bytes are a valid
    // empty text, not a failure.
    if (bytes.size() < 2) return refuse("shorter than its 2-byte count");
    // Without the unsigned casts, a byte of 0x80 or more could turn negative and spoil the count.
    // 01 2C gives 256 + 44 = 300.
    std::size_t count = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 8) |
                        static_cast<unsigned char>(bytes[1]);
    if (bytes.size() - 2 < count) {
        return refuse("count " + std::to_string(count) + " but only " + std::to_string(bytes.size() - 2) +
                      " bytes follow");
    }
    // Extra bytes are refused as well as missing ones, so the count must match the file's length
    // exactly.
    if (bytes.size() - 2 > count) {
        return refuse("count " + std::to_string(count) + " but " + std::to_string(bytes.size() - 2) +
                      " bytes follow");
    }
    std::string_view text = bytes.substr(2);
    if (!isValidUtf8(text)) return refuse("the text is not UTF-8");
    return std::string(text);
}

std::optional<std::string> LengthPrefixedFile::read(const std::filesystem::path& path) {
    // Tested apart from reading so that the log can tell a missing file from an unreadable one;
    // the caller gets none for both.
    if (!AppFolders::isFile(path)) {
        log("[LengthPrefixedFile] no text in " + path.string() + ": the file does not exist");
        return std::nullopt;
    }
    auto bytes = AppFolders::readText(path);
    if (!bytes) {
        log("[LengthPrefixedFile] no text in " + path.string() + ": the file cannot be read");
        return std::nullopt;
    }
    std::string why;
    auto text = decode(*bytes, &why);
    if (!text) log("[LengthPrefixedFile] no text in " + path.string() + ": " + why);
    return text;
}

bool LengthPrefixedFile::write(const std::filesystem::path& path, std::string_view text) {
    auto bytes = encode(text);
    if (!bytes) {
        log("[LengthPrefixedFile] refused to write " + path.string() + ": the text has " +
            std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxBytes) +
            " this form can hold");
        return false;
    }
    // Refused too, since the file could never be read back as a text.
    if (!isValidUtf8(text)) {
        log("[LengthPrefixedFile] refused to write " + path.string() + ": the text is not UTF-8");
        return false;
    }
    // Reached only with a text that decode() would accept; the result is that of the file write
    // itself.
    return AppFolders::writeText(path, *bytes);
}

}  // namespace engine
