#pragma once
// Dotted property paths on screen objects ("bg.defPic", "btnMainConsent.scaleX", "mc.frameS").
// Members of IScriptObject come first, then the common screen properties (x, y, width, height, scaleX,
// scaleY, rotation, alpha, visible), and for clips the frame components "frameS" and "frameP".
#include <string>

#include "engine/display/DisplayObject.h"
#include "game/privacy/PopupScript.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

// Sets the path on the target. False when an object on the way is missing or the last object has no
// property of that name; the value is then dropped.
bool setPath(engine::DisplayObject& target, const std::string& path, const ScriptValue& value);
// Reads the path; null when a property is missing or a step leads nowhere.
ScriptValue getPath(const engine::DisplayObject& target, const std::string& path);
// The same for a path cut already.
bool setPath(engine::DisplayObject& target, const PathParts& path, const ScriptValue& value);
ScriptValue getPath(const engine::DisplayObject& target, const PathParts& path);

// Scripts size objects at most this many times their own size (either way, mirrored too): a
// larger picture would only cost memory and time in the renderer.
constexpr double MAX_SCRIPT_SCALE = 4;
// Holds the object's scales within MAX_SCRIPT_SCALE.
void holdScale(engine::DisplayObject& obj);

// One component: a property of one object.
bool setProperty(engine::DisplayObject& obj, const std::string& name, const ScriptValue& value);
ScriptValue getProperty(const engine::DisplayObject& obj, const std::string& name);
// One step of a path: an object member, else a child of that name; nullptr when there is none.
engine::DisplayObjectPtr stepTo(const engine::DisplayObject& obj, const std::string& name);

}  // namespace nimbleton
