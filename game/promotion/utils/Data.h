#pragma once
// The promotion client's record in the local key-value store, "VelMora_data". Each save writes the
// record to disk at once; a failed write is ignored (the next run then counts as a first run).
#include <nlohmann/json.hpp>
#include <string>

namespace nimbleton {

class Data {
public:
    static constexpr const char* RECORD = "VelMora_data";

    static void save(const std::string& name, const nlohmann::json& value);
    // The member's value, or null when it is missing.
    static nlohmann::json load(const std::string& name);
    static void clear();
};

}  // namespace nimbleton
