#pragma once
// What a script can reach on an object besides the common screen properties: typed members to set and
// read, and members that are objects themselves (the steps of a dotted path). Popup elements, the popup
// container and the interpreter implement it; a later kind overrides and falls back to its base.
#include <string>

#include "engine/display/DisplayObject.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

class IScriptObject {
public:
    virtual ~IScriptObject() = default;
    // Sets a member from a script value, converted to the member's type. False: no such member.
    virtual bool setScriptProp(const std::string& name, const ScriptValue& value) { return false; }
    // Reads a member. False: no such readable member.
    virtual bool getScriptProp(const std::string& name, ScriptValue& out) const { return false; }
    // A member that is an object, for the steps of a path; nullptr when there is none of that name.
    virtual engine::DisplayObjectPtr scriptMember(const std::string& name) const { return nullptr; }
};

}  // namespace nimbleton
