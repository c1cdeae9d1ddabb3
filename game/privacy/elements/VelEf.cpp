#include "game/privacy/elements/VelEf.h"

#include "engine/events/Event.h"
#include "game/privacy/CtrlEU.h"

namespace nimbleton {

VelEf::VelEf() {
    listeners_ += listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { press(); });
}

VelEf::~VelEf() = default;

void VelEf::setOnStart(const std::string& commands) {
    if (CtrlEU* ctrl = CtrlEU::INS) ctrl->parseCmdList(commands);
}

void VelEf::press() {
    // The commands may clear the popup that holds this element: the dispatch keeps it alive until it
    // returns, and the text runs from a copy.
    clicked = true;
    CtrlEU* ctrl = CtrlEU::INS;
    if (onPress.empty() || !ctrl) return;
    const std::string commands = onPress;
    ctrl->parseCmdList(commands);
}

void VelEf::dispose() {
    if (disposed_) return;
    disposed_ = true;
    listeners_.clear();
}

const ScriptMembers<VelEf>& VelEf::scriptMembers() {
    static const ScriptMembers<VelEf> members = {
        boolMember<VelEf>("clicked", &VelEf::clicked),
        {"onPress", [](VelEf& e, const ScriptValue& v) { e.onPress = asText(v); }, {}, {}},
        {"onEf",
         [](VelEf& e, const ScriptValue& v) { e.onEf_ = asText(v); },
         [](const VelEf& e) { return ScriptValue::ofText(e.onEf_); },
         {}},
        {"onStart",
         [](VelEf& e, const ScriptValue& v) {
             if (auto t = toText(v)) e.setOnStart(*t);
         },
         {},
         {}},
    };
    return members;
}

}  // namespace nimbleton
