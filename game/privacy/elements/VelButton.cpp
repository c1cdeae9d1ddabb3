#include "game/privacy/elements/VelButton.h"

namespace nimbleton {

VelButton::VelButton() {
    bg = std::make_shared<VelPicture>();
    bg->name = "bg";
    bg->setDefPic("BmpBtnHoney");
    addChild(bg);

    txt = std::make_shared<VelText>();
    txt->name = "txt";
    txt->setTextSize(DFL_SIZE);
    txt->setColor(0);
    txt->setAlign("center");
    txt->setText("Accept");
    const double bw = bg->picWidth(), bh = bg->picHeight();
    const double boxW = 0.9 * bw, boxH = DFL_SIZE + adt;
    txt->setFieldSize(boxW, boxH);
    txt->x = (bw - boxW) / 2;
    txt->y = (bh - boxH) / 2;
    addChild(txt);
}

void VelButton::setText(const std::string& label) {
    if (txt) txt->setText(label);
}

void VelButton::setTextSize(int size) {
    if (!txt || !bg || !txt->tf) return;
    txt->setTextSize(size);
    const double boxH = size + adt;
    txt->setFieldSize(txt->tf->boxWidth(), boxH);
    txt->y = 3 + (bg->picHeight() - boxH - adt) / 2;
}

void VelButton::setTextColor(std::uint32_t rgb) {
    if (txt) txt->setColor(rgb);
}

void VelButton::setColor(std::uint32_t rgb) {
    if (bg) bg->setColor(rgb);
}

void VelButton::setLabelBox(double w, double h) {
    if (txt) txt->setFieldSize(w, h);
}

void VelButton::dispose() {
    if (disposed()) return;
    if (txt) txt->dispose();
    if (bg) bg->dispose();
    VelEf::dispose();
}

bool VelButton::setScriptProp(const std::string& name, const ScriptValue& value) {
    if (name == "text") {
        setText(toText(value).value_or(""));
    } else if (name == "textSize") {
        setTextSize(toInteger(convertForProperty(ScriptType::Int, value)));
    } else if (name == "textColor") {
        setTextColor(numberColorOf(value));
    } else if (name == "color") {
        setColor(tintColorOf(value));
    } else if (name == "adt") {
        adt = toInteger(convertForProperty(ScriptType::Int, value));
    } else {
        return VelEf::setScriptProp(name, value);
    }
    return true;
}

bool VelButton::getScriptProp(const std::string& name, ScriptValue& out) const {
    if (name == "adt") {
        out = ScriptValue::ofInt(adt);
        return true;
    }
    return VelEf::getScriptProp(name, out);
}

engine::DisplayObjectPtr VelButton::scriptMember(const std::string& name) const {
    if (name == "bg") return bg;
    if (name == "txt") return txt;
    return VelEf::scriptMember(name);
}

}  // namespace nimbleton
