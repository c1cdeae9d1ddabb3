#include "game/privacy/elements/VelLibraryPicture.h"

#include <cmath>

#include "game/privacy/elements/VelPicture.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

bool VelLibraryPicture::setScriptProp(const std::string& name, const ScriptValue& value) {
    if (name == "defPic") {
        setDefPic(toText(value).value_or(""));
    } else if (name == "color") {
        setColor(tintColorOf(value));
    } else if (name == "width" || name == "height" || name == "scale") {
        double d = toNumber(convertForProperty(ScriptType::Number, value));
        // A size that is not a number leaves the picture as it is (the set is still accepted).
        if (!std::isfinite(d)) return true;
        if (name == "width") {
            setPicWidth(d);
        } else if (name == "height") {
            setPicHeight(d);
        } else {
            scaleX = scaleY = d;
        }
    } else {
        return VelEf::setScriptProp(name, value);
    }
    return true;
}

bool VelLibraryPicture::getScriptProp(const std::string& name, ScriptValue& out) const {
    if (name == "width") {
        out = ScriptValue::ofNumber(picWidth());
    } else if (name == "height") {
        out = ScriptValue::ofNumber(picHeight());
    } else {
        return VelEf::getScriptProp(name, out);
    }
    return true;
}

}  // namespace nimbleton
