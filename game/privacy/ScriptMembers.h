#pragma once
// The members that scripts reach on a class, written once as a table instead of as chains of name
// tests: each entry names a member and how it is set (converted to the member's type), read, or
// stepped into as an object. `Scripted<T, Base>` answers IScriptObject from T's table and falls back to
// Base for names the table lacks, so a kind lists only what it adds.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/DisplayObject.h"
#include "game/privacy/IScriptObject.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

template <class T>
struct ScriptMember {
    std::string_view name;
    std::function<void(T&, const ScriptValue&)> set;           // empty: not writable
    std::function<ScriptValue(const T&)> get;                  // empty: not readable
    std::function<engine::DisplayObjectPtr(const T&)> object;  // a step of a path
};

template <class T>
using ScriptMembers = std::vector<ScriptMember<T>>;

inline std::int32_t asInt(const ScriptValue& v) { return toInteger(convertForProperty(ScriptType::Int, v)); }
inline double asNumber(const ScriptValue& v) { return toNumber(convertForProperty(ScriptType::Number, v)); }
inline std::string asText(const ScriptValue& v) { return toText(v).value_or(""); }

// Common forms of entries.
template <class T>
ScriptMember<T> intMember(std::string_view name, int T::*field, bool writable = true) {
    ScriptMember<T> m{name, {}, [field](const T& t) { return ScriptValue::ofInt(t.*field); }, {}};
    if (writable) m.set = [field](T& t, const ScriptValue& v) { t.*field = asInt(v); };
    return m;
}
template <class T>
ScriptMember<T> boolMember(std::string_view name, bool T::*field) {
    return {name,
            [field](T& t, const ScriptValue& v) { t.*field = toBoolean(v); },
            [field](const T& t) { return ScriptValue::ofBool(t.*field); },
            {}};
}
template <class T, class P>
ScriptMember<T> objectMember(std::string_view name, P T::*field) {
    return {name, {}, {}, [field](const T& t) -> engine::DisplayObjectPtr { return t.*field; }};
}

template <class T>
const ScriptMember<T>* findMember(const ScriptMembers<T>& table, const std::string& name) {
    for (const auto& m : table) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

// T lists its members in `static const ScriptMembers<T>& scriptMembers()`.
template <class T, class Base>
class Scripted : public Base {
public:
    using Base::Base;

    bool setScriptProp(const std::string& name, const ScriptValue& value) override {
        if (auto* m = findMember(T::scriptMembers(), name); m && m->set) {
            m->set(static_cast<T&>(*this), value);
            return true;
        }
        return Base::setScriptProp(name, value);
    }
    bool getScriptProp(const std::string& name, ScriptValue& out) const override {
        if (auto* m = findMember(T::scriptMembers(), name); m && m->get) {
            out = m->get(static_cast<const T&>(*this));
            return true;
        }
        return Base::getScriptProp(name, out);
    }
    engine::DisplayObjectPtr scriptMember(const std::string& name) const override {
        if (auto* m = findMember(T::scriptMembers(), name); m && m->object) {
            return m->object(static_cast<const T&>(*this));
        }
        return Base::scriptMember(name);
    }
};

}  // namespace nimbleton
