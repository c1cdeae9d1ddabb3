/*
 * Bounds how deeply JSON may nest before it is parsed or printed. parse() scans the raw text
 * first, so an overly deep document is turned away before a value is built; dumpForLog() checks
 * the finished value, since printing recurses once per level.
 */
#include "engine/store/JsonLimits.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace engine {

// Counts open brackets outside strings: "[[1]]" reaches 2, which passes a limit of 2 and fails a
// limit of 1. Whether brackets match is left to the parser.
bool JsonLimits::textWithinDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool JsonLimits::valueWithinDepth(const nlohmann::json& value, int maxDepth) {
    // An explicit stack replaces recursion, so a very deep value cannot exhaust the call stack
    // here. The number is how many containers enclose the value.
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&value, 0}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > maxDepth) return false;
        for (const auto& child : *v) {
            if (child.is_structured()) todo.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

std::optional<nlohmann::json> JsonLimits::parse(std::string_view text, std::string* why, int maxDepth) {
    if (!textWithinDepth(text, maxDepth)) {
        if (why) *why = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    // The false turns exceptions off; bad text comes back as a discarded value, which differs from
    // a valid JSON null.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        if (why) *why = "not JSON";
        return std::nullopt;
    }
    return value;
}

std::string JsonLimits::dumpForLog(const nlohmann::json& value, std::size_t maxBytes) {
    if (!valueWithinDepth(value))
        return "(a value nested deeper than " + std::to_string(kMaxDepth) + " levels)";
    // Invalid UTF-8 is replaced instead of making dump throw.
    std::string out = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The dots come on top of the limit: a cut text is maxBytes + 3 bytes long.
    if (out.size() > maxBytes) out = out.substr(0, maxBytes) + "...";
    return out;
}

}  // namespace engine
