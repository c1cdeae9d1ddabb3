/*
 * Keeps named script values in a vector, in the order they were first written, with a hash index
 * from each name to its position. Writes from setVal, setRaw and loadJson all go through put,
 * which grows the vector and the index together, so positions stay valid. The prefix of a name
 * decides the conversion in setVal and again in getVal; setRaw and loadJson store values as given.
 * toJson writes the kind beside each value, and loadJson needs that kind to rebuild it.
 */
#include "game/privacy/ValueTable.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/privacy/ConsentLog.h"

namespace nimbleton {

namespace {

const char* kindName(ScriptValue::Kind k) {
    switch (k) {
        case ScriptValue::Kind::Null:
            return "null";
        case ScriptValue::Kind::Bool:
            return "bool";
        case ScriptValue::Kind::Text:
            return "text";
        case ScriptValue::Kind::Number:
            return "number";
        case ScriptValue::Kind::Int:
            return "int";
    }
    return "null";
}

nlohmann::json valueToJson(const ScriptValue& v) {
    switch (v.kind()) {
        case ScriptValue::Kind::Null:
            return nullptr;
        case ScriptValue::Kind::Bool:
            return v.boolValue();
        case ScriptValue::Kind::Text:
            return v.textValue();
        case ScriptValue::Kind::Int:
            return v.intValue();
        case ScriptValue::Kind::Number:
            // JSON has no NaN or infinities; their text forms read back through textToNumber.
            if (!std::isfinite(v.numberValue())) return numberToText(v.numberValue());
            return v.numberValue();
    }
    return nullptr;
}

// Gives no value when the named type and the JSON kind disagree, which loadJson treats as a
// malformed entry. Only "number" is lenient: it takes whole JSON numbers and texts too.
std::optional<ScriptValue> valueFromJson(const std::string& type, const nlohmann::json& j) {
    if (type == "null") return ScriptValue{};
    if (type == "bool" && j.is_boolean()) return ScriptValue::ofBool(j.get<bool>());
    if (type == "text" && j.is_string()) return ScriptValue::ofText(j.get<std::string>());
    if (type == "int" && j.is_number_integer()) {
        // Reads 64 bits first, so that 2147483648 is seen to be out of range and refused instead
        // of wrapping to a negative number.
        auto i = j.get<long long>();
        if (i < INT32_MIN || i > INT32_MAX) return std::nullopt;
        return ScriptValue::ofInt(static_cast<std::int32_t>(i));
    }
    if (type == "number") {
        if (j.is_number()) return ScriptValue::ofNumber(j.get<double>());
        // Undoes the text form that valueToJson uses for NaN and the infinities. A text that is no
        // number is accepted as well and becomes NaN.
        if (j.is_string()) return ScriptValue::ofNumber(textToNumber(j.get<std::string>()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<ScriptType> ValueTable::typeOfName(const std::string& name) {
    // Only the first "_" counts: "int_age_max" has the prefix "int", while "_x" has an empty
    // prefix and so no type.
    auto p = name.find('_');
    if (p == std::string::npos) return std::nullopt;
    std::string_view prefix(name.data(), p);
    if (prefix == "bol") return ScriptType::Bool;
    if (prefix == "str") return ScriptType::Text;
    if (prefix == "num") return ScriptType::Number;
    if (prefix == "int") return ScriptType::Int;
    return std::nullopt;
}

void ValueTable::setVal(const std::string& name, const ScriptValue& value) {
    ScriptValue v = value;
    // The test is on the text form, so the text "null" is turned into a real null just like a null
    // value. This comes before the conversion, which would otherwise treat it as ordinary text.
    if (textForm(v) == "null") {
        consentLog("\t[SET NULL]: 2222222");
        v = ScriptValue{};
    }
    auto type = typeOfName(name);
    if (!type) return;
    put(name, convertTo(*type, v));
}

ScriptValue ValueTable::getVal(const std::string& name) const {
    auto it = index_.find(name);
    if (it == index_.end()) return {};
    const ScriptValue& stored = entries_[it->second].second;
    // Converting again on reading matters because setRaw and loadJson may have stored a kind that
    // does not match the prefix.
    if (auto type = typeOfName(name)) return convertTo(*type, stored);
    if (textForm(stored) == "null") {
        consentLog("\t[GET NULL]: 1111111");
        return {};
    }
    return stored;
}

void ValueTable::setRaw(const std::string& name, const ScriptValue& value) { put(name, value); }

void ValueTable::clear() {
    entries_.clear();
    index_.clear();
}

void ValueTable::put(const std::string& name, ScriptValue value) {
    auto it = index_.find(name);
    if (it != index_.end()) {
        // A known name keeps its position and only its value changes, which keeps the listing
        // order stable.
        entries_[it->second].second = std::move(value);
        return;
    }
    // The size is taken before the entry is appended, so it is exactly the position the new entry
    // will get.
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(value));
}

nlohmann::json ValueTable::toJson() const {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& [name, v] : entries_) {
        arr.push_back({{"name", name}, {"type", kindName(v.kind())}, {"value", valueToJson(v)}});
    }
    return arr;
}

bool ValueTable::loadJson(const nlohmann::json& level) {
    if (!level.is_array()) {
        consentLog("\t!!!\t[CtrlEU]:record 'level' is not a list of values; the stored values are not used");
        return false;
    }
    // Entries are gathered in a separate table that replaces this one only at the end, so names
    // missing from the record disappear. A name listed twice keeps its first position and its last
    // value.
    ValueTable fresh;
    for (const auto& e : level) {
        bool ok = e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("type") &&
                  e["type"].is_string();
        std::optional<ScriptValue> v;
        if (ok)
            v = valueFromJson(e["type"].get<std::string>(),
                              e.contains("value") ? e["value"] : nlohmann::json());
        if (!v) {
            // The replace handler keeps dump from throwing on invalid UTF-8, and the cut holds the
            // log line to 200 bytes of the entry.
            consentLog("\t!!!\t[CtrlEU]:record 'level' holds a malformed entry; it is skipped: " +
                       e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).substr(0, 200));
            continue;
        }
        fresh.put(e["name"].get<std::string>(), std::move(*v));
    }
    *this = std::move(fresh);
    return true;
}

}  // namespace nimbleton
