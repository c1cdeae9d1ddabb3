/*
 * Turns the bytes of a language file into a map from key to text and answers lookups from it.
 * Bytes go through decodeFile, then parseAndFillDic, which replaces the whole map, so a dictionary
 * holds one file at a time. getTxt asks that map first, then the reserve, a second dictionary that
 * later parses of the first leave alone. Format errors and absent texts are logged, and the work
 * goes on.
 */
#include "game/localization/LocalizationDictionary.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/text/Unicode.h"

namespace nimbleton {

namespace {

void error(const std::string& message) { engine::log(LocalizationDictionary::ERROR_PREFIX + message); }

}  // namespace

std::string LocalizationDictionary::decodeFile(std::string_view bytes) {
    std::u32string text = engine::unicode::decodeUtf8(bytes);
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    return engine::unicode::encodeUtf8(text);
}

void LocalizationDictionary::parseAndFillDic(const std::string& text) {
    map_.clear();
    const std::u32string all = engine::unicode::decodeUtf8(text);
    size_t start = 0;
    // A last line without LF ends at all.size(); start then lands one past it, which ends the
    // loop.
    for (int number = 1; start <= all.size(); ++number) {
        size_t lf = all.find(U'\n', start);
        size_t end = lf == std::u32string::npos ? all.size() : lf;
        std::u32string_view line(all.data() + start, end - start);
        start = end + 1;
        // The length counts the CR, so "A=b" with its CR has 4 characters and is ignored.
        if (line.size() <= 4 || line[0] == U'/' || line[0] == U' ') continue;
        size_t eq = line.find(U'=');
        if (eq == std::u32string_view::npos) {
            error("sign '=' not exist in line:" + std::to_string(number));
            continue;
        }
        // The last character of the line is its end mark (the CR before the LF).
        size_t textLength = line.size() - eq - 1;
        // For "KEY=text" plus CR, eq is 3 and textLength 9 - 3 - 1 = 5, of which 4 are kept. An
        // "=" at the very end gives 0, and the test keeps 0 - 1 from wrapping to a huge size.
        std::u32string value(line.substr(eq + 1, textLength > 0 ? textLength - 1 : 0));
        std::replace(value.begin(), value.end(), U'\\', U'\n');
        std::string key = engine::unicode::encodeUtf8(line.substr(0, eq));
        // A repeated key keeps its last text.
        map_[key] = engine::unicode::encodeUtf8(value);
        if (listConstants) engine::log("static constexpr const char* " + key + " = \"" + key + "\";");
    }
    listConstants = false;
}

std::string LocalizationDictionary::getTxt(const std::string& key) const {
    auto it = map_.find(key);
    if (it != map_.end() && !it->second.empty()) return it->second;
    error("::getTxt text is absent: " + key);
    // The reserve is made without a reserve of its own, so the fallback ends after one step.
    if (reserve_) return reserve_->getTxt(key);
    return it != map_.end() ? it->second : std::string();
}

void LocalizationDictionary::reserveDictionary(std::string_view file) {
    if (!reserve_) reserve_ = std::make_unique<LocalizationDictionary>();
    reserve_->parseAndFillDic(decodeFile(file));
}

void LocalizationDictionary::checkForError(const std::vector<std::string>& constants) const {
    // Each constant is searched among those before it, so a value listed three times is logged
    // twice.
    for (size_t i = constants.size(); i-- > 0;) {
        const std::string& v = constants[i];
        if (std::find(constants.begin(), constants.begin() + static_cast<long>(i), v) !=
            constants.begin() + static_cast<long>(i))
            error("same constant value: " + v + " " + v);
    }
    for (size_t i = constants.size(); i-- > 0;) {
        auto it = map_.find(constants[i]);
        if (it == map_.end() || it->second.empty()) error("text absent for constant: " + constants[i]);
    }
    for (const auto& [key, text] : map_) {
        if (std::find(constants.begin(), constants.end(), key) == constants.end())
            error("useless text: " + key);
    }
}

}  // namespace nimbleton
