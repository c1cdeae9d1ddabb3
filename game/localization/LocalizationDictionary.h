#pragma once
// Key-and-text files of one language, read into a map, with lookups that fall back to a reserve
// dictionary (English in this app) when the current language lacks a text.
//
// File format: UTF-8 with a byte-order mark (dropped), lines split at LF with the character before
// each LF dropped (the CR), "KEY=text" entries (the key is everything before the first "=", neither
// part trimmed), a backslash in a text for a line break. Lines of at most 4 characters, and lines
// that begin with "/" or a space, are ignored; any other line without "=" is logged as an error and
// skipped. Each file ends with "// end of document DO NOT REMOVE THAT LINE", which gives the last
// entry its line end. Bytes that are not UTF-8 become U+FFFD.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbleton {

class LocalizationDictionary {
public:
    static constexpr const char* ERROR_PREFIX = "[!!!LOCALISATION ERROR!!!] ";

    LocalizationDictionary() = default;
    virtual ~LocalizationDictionary() = default;
    LocalizationDictionary(const LocalizationDictionary&) = delete;
    LocalizationDictionary& operator=(const LocalizationDictionary&) = delete;

    // The text for the key; absent or empty here: an error line, then the reserve's answer (which
    // logs again when the reserve lacks it too); "" when no one has a text.
    std::string getTxt(const std::string& key) const;

    // An embedded language file's bytes as text: UTF-8 decoded (bad bytes replaced), without the
    // byte-order mark.
    static std::string decodeFile(std::string_view bytes);

    // The entries of the last parse (tests, tools).
    const std::unordered_map<std::string, std::string>& entries() const { return map_; }

    // For developers: the next parse logs every key as a text constant declaration.
    bool listConstants = false;

protected:
    // Replaces the map with the entries of a decoded file text.
    void parseAndFillDic(const std::string& text);
    // Compares key constants with the map and logs every mismatch (a developer aid).
    void checkForError(const std::vector<std::string>& constants) const;
    // Decodes an embedded file and parses it into the reserve dictionary (made on first call).
    void reserveDictionary(std::string_view file);

private:
    std::unordered_map<std::string, std::string> map_;
    std::unique_ptr<LocalizationDictionary> reserve_;
};

}  // namespace nimbleton
