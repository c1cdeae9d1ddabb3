#pragma once
// The privacy text screen's files in the storage folder's "privacyPolicyTarnwick": "privacypolicy.ptx"
// (the privacy text as HTML) and "agree.ptx" ("1" once the notice bar's "Okay" was pressed), each one
// length-prefixed text.
//
// A length-prefixed file holds at most 65,535 bytes. A longer privacy text is written whole, as plain UTF-8,
// to "privacypolicy.long.txt", and "privacypolicy.ptx" then holds the empty text, so the main file always
// stays in its exact form. Reading prefers a non-empty "privacypolicy.ptx" and takes the long file only
// when the main one is empty; a short text written later removes the long file. Each file is replaced
// atomically and the long file is written first, so a crash between the two writes leaves the older
// complete text readable.
#include <filesystem>
#include <optional>
#include <string>

namespace nimbleton {

class PrivacyTextCache {
public:
    static constexpr const char* DIRECTORY = "privacyPolicyTarnwick";
    static constexpr const char* POLICY_FILE = "privacypolicy.ptx";
    static constexpr const char* POLICY_LONG_FILE = "privacypolicy.long.txt";
    static constexpr const char* AGREE_FILE = "agree.ptx";

    static std::filesystem::path folder();
    static std::filesystem::path file(const char* name);

    // The cached privacy text: the empty text when nothing is cached, none when a file cannot be read.
    static std::optional<std::string> readPolicy();
    // Replaces the cached text; false (with a log line) when it could not be written.
    static bool writePolicy(const std::string& html);

    // "agree.ptx": the empty text when the file does not exist, none when it cannot be read.
    static std::optional<std::string> readAgree();
    static bool writeAgree(const std::string& text);

    // A length-prefixed file: the empty text when it does not exist, none when it holds no such text.
    static std::optional<std::string> readText(const std::filesystem::path& path);
};

}  // namespace nimbleton
