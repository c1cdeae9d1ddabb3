/*
 * Reads and writes script values on screen objects by dotted path. setPath and getPath walk the
 * components before the last with stepTo, then hand the last one to setProperty or getProperty. At
 * both stages an object that implements IScriptObject is asked first; named children and the
 * common screen properties are tried only when it declines. Numeric writes finish in holdScale.
 */
#include "game/privacy/PropertyPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "game/privacy/IScriptObject.h"

namespace nimbleton {

namespace {

bool isNumberProp(const std::string& n) {
    return n == "x" || n == "y" || n == "scaleX" || n == "scaleY" || n == "rotation" || n == "alpha" ||
           n == "width" || n == "height";
}

// A frame given as a number, or as a text: a numeric text names a frame number, any other a label.
void goToFrame(engine::MovieClip& mc, const ScriptValue& v, bool play) {
    // The text "12" goes to frame 12 and "intro" to that label. "Infinity" parses but is not
    // finite, so it counts as a label too; an empty text parses as 0 and takes the number branch.
    if (v.kind() == ScriptValue::Kind::Text) {
        double d = textToNumber(v.textValue());
        if (!std::isfinite(d)) {
            play ? mc.gotoAndPlay(v.textValue()) : mc.gotoAndStop(v.textValue());
            return;
        }
    }
    int frame = toInteger(v);
    play ? mc.gotoAndPlay(frame) : mc.gotoAndStop(frame);
}

}  // namespace

void holdScale(engine::DisplayObject& obj) {
    obj.scaleX = std::clamp(obj.scaleX, -MAX_SCRIPT_SCALE, MAX_SCRIPT_SCALE);
    obj.scaleY = std::clamp(obj.scaleY, -MAX_SCRIPT_SCALE, MAX_SCRIPT_SCALE);
}

// A member that answers null does not end the search: a child of the same name is still tried.
engine::DisplayObjectPtr stepTo(const engine::DisplayObject& obj, const std::string& name) {
    if (auto* so = dynamic_cast<const IScriptObject*>(&obj)) {
        if (auto m = so->scriptMember(name)) return m;
    }
    if (auto* c = dynamic_cast<const engine::DisplayObjectContainer*>(&obj)) return c->getChildByName(name);
    return nullptr;
}

// The object's own members win over the built-in names, so a class can take over "x" or "visible"
// for itself. The result tells whether the name was accepted, not whether anything changed.
bool setProperty(engine::DisplayObject& obj, const std::string& name, const ScriptValue& value) {
    if (auto* so = dynamic_cast<IScriptObject*>(&obj)) {
        if (so->setScriptProp(name, value)) return true;
    }
    if (name == "frameS" || name == "frameP") {
        auto* mc = dynamic_cast<engine::MovieClip*>(&obj);
        if (!mc) return false;
        goToFrame(*mc, value, name == "frameP");
        return true;
    }
    if (isNumberProp(name)) {
        // Null becomes 0 and the text "12" becomes 12, while "abc" becomes NaN and fails the
        // finite test below.
        double d = toNumber(convertForProperty(ScriptType::Number, value));
        // A screen property never takes NaN or an infinity: the set is accepted and the object keeps
        // its place, as the display list of the authoring tool did.
        if (std::isfinite(d)) obj.setNumber(name, d);
        // Runs for each numeric name, not only the two scales, so a scale changed by way of
        // another property is held too.
        holdScale(obj);
        return true;
    }
    if (name == "visible") {
        obj.visible = toBoolean(value);
        return true;
    }
    return false;
}

// Reading does not mirror writing: a clip's frame is read as "currentFrame", while "frameS" and
// "frameP" give null unless the object itself answers them.
ScriptValue getProperty(const engine::DisplayObject& obj, const std::string& name) {
    if (auto* so = dynamic_cast<const IScriptObject*>(&obj)) {
        ScriptValue out;
        if (so->getScriptProp(name, out)) return out;
    }
    if (isNumberProp(name)) {
        double d = 0;
        if (obj.getNumber(name, d)) return ScriptValue::ofNumber(d);
        return {};
    }
    if (name == "visible") return ScriptValue::ofBool(obj.visible);
    if (name == "currentFrame") {
        if (auto* mc = dynamic_cast<const engine::MovieClip*>(&obj))
            return ScriptValue::ofInt(mc->currentFrame());
    }
    return {};
}

bool setPath(engine::DisplayObject& target, const std::string& path, const ScriptValue& value) {
    if (path.find('.') == std::string::npos) return setProperty(target, path, value);
    return setPath(target, splitPath(path), value);
}

bool setPath(engine::DisplayObject& target, const PathParts& parts, const ScriptValue& value) {
    if (parts.empty()) return false;
    if (parts.size() == 1) return setProperty(target, parts[0], value);
    // Held while the last component is set: a member such as "onStart" runs commands that may drop the
    // object from the popup.
    engine::DisplayObjectPtr keep = target.weak_from_this().lock();
    engine::DisplayObject* at = &target;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // For "a.b.c" the loop steps to a, then b, and leaves c to setProperty. stepTo returns
        // before the assignment lets go of the previous object, so the object it works on stays
        // alive during the call.
        keep = stepTo(*at, parts[i]);
        if (!keep) return false;
        at = keep.get();
    }
    return setProperty(*at, parts.back(), value);
}

ScriptValue getPath(const engine::DisplayObject& target, const std::string& path) {
    if (path.find('.') == std::string::npos) return getProperty(target, path);
    return getPath(target, splitPath(path));
}

ScriptValue getPath(const engine::DisplayObject& target, const PathParts& parts) {
    if (parts.empty()) return {};
    if (parts.size() == 1) return getProperty(target, parts[0]);
    engine::DisplayObjectPtr cur;
    const engine::DisplayObject* at = &target;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        cur = stepTo(*at, parts[i]);
        if (!cur) return {};
        at = cur.get();
    }
    return getProperty(*at, parts.back());
}

}  // namespace nimbleton
