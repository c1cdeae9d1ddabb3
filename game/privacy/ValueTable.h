#pragma once
// The typed value table of the consent package (`dicVal`): names typed by the prefix before their
// first "_" ("bol", "str", "num", "int"), null allowed and kept as an entry. Entries keep the order in
// which they were first written, so the record and the report list them in a stable order.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/privacy/ScriptValue.h"

namespace nimbleton {

class ValueTable {
public:
    using Entry = std::pair<std::string, ScriptValue>;

    // The type a name's prefix gives; none for any other prefix or a name without "_".
    static std::optional<ScriptType> typeOfName(const std::string& name);

    // A value whose text form is "null" becomes null (with a log line); typed names store null or the
    // value converted to their type; other names are not stored.
    void setVal(const std::string& name, const ScriptValue& value);
    // A missing entry reads null; typed names convert what is stored; other names read as stored.
    ScriptValue getVal(const std::string& name) const;
    // Stores the value unconverted (the consent button's scale, the report's completion).
    void setRaw(const std::string& name, const ScriptValue& value);

    bool has(const std::string& name) const { return index_.count(name) != 0; }
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    void clear();

    // The record form: an array of {"name", "type", "value"} objects, nulls included.
    nlohmann::json toJson() const;
    // Replaces the table by a record form. Malformed entries are skipped with a log line; a value that is
    // not an array leaves the table as it was and returns false.
    bool loadJson(const nlohmann::json& level);

private:
    void put(const std::string& name, ScriptValue value);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace nimbleton
