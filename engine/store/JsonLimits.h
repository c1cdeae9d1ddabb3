#pragma once
// Bounds for JSON that comes from files or from outside: how deep arrays and objects may nest before a
// text or a value counts as damaged. The JSON library parses without recursion but writes, compares and
// copies recursively, so a value nested a hundred thousand levels deep would overflow the stack at its
// first dump; everything the app keeps is far shallower than kMaxDepth.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class JsonLimits {
public:
    static constexpr int kMaxDepth = 64;

    // True when no array or object in the text nests deeper than maxDepth (a linear scan that looks at
    // brackets outside strings; the text need not be valid JSON).
    static bool textWithinDepth(std::string_view text, int maxDepth = kMaxDepth);
    // The same for a value, without recursion.
    static bool valueWithinDepth(const nlohmann::json& value, int maxDepth = kMaxDepth);

    // The parsed value, or none with `why` set when the text is not JSON or nests too deep.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* why = nullptr,
                                               int maxDepth = kMaxDepth);

    // The value as compact JSON for a log line: invalid UTF-8 replaced, cut to maxBytes, and a value
    // that nests too deep shown as a short note instead.
    static std::string dumpForLog(const nlohmann::json& value, std::size_t maxBytes = 200);
};

}  // namespace engine
