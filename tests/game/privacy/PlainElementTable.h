/*
 * Keeps each element of a popup as a name-to-value map, so script commands can run without display
 * objects. load() replaces the whole table from a compiled popup and raises the serial, after
 * which reads, writes and frame commands all work on the same maps. Of a path only the last part
 * counts, so txt.font and font are one member.
 */
#pragma once
// Elements as plain maps of members, for running the interpreter with no display (tests, the text fuzz
// target): a popup's elements come from its compiled parameters; a path sets or reads its last member.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentInterpreter.h"

namespace nimbleton::test {

class PlainElementTable : public ElementTable {
public:
    std::map<std::string, std::map<std::string, ScriptValue>> elements;
    std::uint64_t serialNo = 0;

    void load(const CompiledPopup& popup) {
        ++serialNo;
        elements.clear();
        for (const auto& e : popup.elements) {
            auto& m = elements[e.name];
            // A repeated parameter keeps its last value, and elements sharing a name are merged
            // into one map.
            for (const auto& p : e.params) m[p.name] = p.value;
        }
    }
    // nullopt means there is no such element; false means the element exists but the path is
    // empty.
    std::optional<bool> setOn(const std::string& element, const PathParts& path,
                              const ScriptValue& v) override {
        auto it = elements.find(element);
        if (it == elements.end()) return std::nullopt;
        if (path.empty()) return false;
        it->second[path.back()] = v;
        return true;
    }
    std::optional<ScriptValue> getFrom(const std::string& element, const PathParts& path) const override {
        auto it = elements.find(element);
        if (it == elements.end()) return std::nullopt;
        auto m = path.empty() ? it->second.end() : it->second.find(path.back());
        // A missing member of a known element reads as a default ScriptValue, not as nullopt.
        return m == it->second.end() ? ScriptValue{} : m->second;
    }
    std::vector<FrameEntry> frameEntries() const override {
        std::vector<FrameEntry> out;
        // Entries come in name order, not script order.
        for (const auto& [name, members] : elements) out.push_back({name, nullptr});
        return out;
    }
    const std::string* frameCommands(const FrameEntry& entry) const override {
        auto it = elements.find(entry.element);
        if (it == elements.end()) return nullptr;
        auto m = it->second.find("onEf");
        if (m == it->second.end() || m->second.kind() != ScriptValue::Kind::Text) return nullptr;
        return &m->second.textValue();
    }
    std::uint64_t serial() const override { return serialNo; }
};

}  // namespace nimbleton::test
