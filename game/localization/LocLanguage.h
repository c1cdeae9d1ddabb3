#pragma once
// The record of one language in a language manager's list.
#include <string>
#include <utility>

namespace nimbleton {

struct LocLanguage {
    LocLanguage() = default;
    LocLanguage(std::string strFile, std::string iconLabel, std::string shortCode, std::string longName)
        : strFile(std::move(strFile)),
          iconLabel(std::move(iconLabel)),
          short_(std::move(shortCode)),
          long_(std::move(longName)) {}

    std::string strFile;    // the language file's whole decoded text
    std::string iconLabel;  // label of the language's flag icon ("en_us")
    // ("short" and "long" are words of C++, hence the underscores.)
    std::string short_;  // two-letter code in upper case, matched against the stored and device language
    std::string long_;   // the language's name in that language ("english")
};

}  // namespace nimbleton
