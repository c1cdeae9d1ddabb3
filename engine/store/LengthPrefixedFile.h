#pragma once
// One text per file: an unsigned 16-bit big-endian byte count, then that many bytes of UTF-8, nothing more.
// The privacy text cache and the promotion client's files use this form; other games of the maker read the
// same files, so the form is kept exactly.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class LengthPrefixedFile {
public:
    static constexpr std::size_t kMaxBytes = 65535;

    // The stored text, or none with a log line when the file is missing or holds no such text (shorter than
    // two bytes, count and size disagree, not UTF-8).
    static std::optional<std::string> read(const std::filesystem::path& path);

    // Replaces the file atomically and creates missing folders. A text over kMaxBytes bytes is refused
    // with a log line and false; it is never cut short.
    static bool write(const std::filesystem::path& path, std::string_view text);

    // The byte forms, for callers that keep the bytes elsewhere. `why`, when given, gets the reason of a
    // refusal.
    static std::optional<std::string> encode(std::string_view text);
    static std::optional<std::string> decode(std::string_view bytes, std::string* why = nullptr);

    static bool isValidUtf8(std::string_view text);
};

}  // namespace engine
