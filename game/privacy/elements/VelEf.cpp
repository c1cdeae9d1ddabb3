#include "game/privacy/elements/VelEf.h"

#include "engine/events/Event.h"
#include "game/privacy/CtrlEU.h"

namespace nimbleton {

namespace {
const char* const kPressKey = "VelEf.press";
}

VelEf::VelEf() {
    addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(this, kPressKey),
                     [this](engine::Event&) { press(); });
}

VelEf::~VelEf() = default;

void VelEf::setOnStart(const std::string& commands) {
    if (CtrlEU::INS) CtrlEU::INS->parseCmdList(commands);
}

void VelEf::press() {
    // The commands may clear the popup that holds this element; it stays alive until they return.
    auto keep = weak_from_this().lock();
    clicked = true;
    if (onPress.empty() || !CtrlEU::INS) return;
    std::string commands = onPress;
    CtrlEU::INS->parseCmdList(commands);
}

void VelEf::dispose() {
    if (disposed_) return;
    disposed_ = true;
    removeEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(this, kPressKey));
}

bool VelEf::setScriptProp(const std::string& name, const ScriptValue& value) {
    if (name == "clicked") {
        clicked = toBoolean(value);
    } else if (name == "onPress") {
        onPress = toText(value).value_or("");
    } else if (name == "onEf") {
        onEf_ = toText(value).value_or("");
    } else if (name == "onStart") {
        if (auto t = toText(value)) setOnStart(*t);
    } else {
        return false;
    }
    return true;
}

bool VelEf::getScriptProp(const std::string& name, ScriptValue& out) const {
    if (name == "clicked") {
        out = ScriptValue::ofBool(clicked);
    } else if (name == "onEf") {
        out = ScriptValue::ofText(onEf_);
    } else {
        return false;
    }
    return true;
}

}  // namespace nimbleton
