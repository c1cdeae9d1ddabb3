/*
 * Builds a button from a picture and a text laid over it, and passes script settings on to those
 * two parts. The constructor sets the picture first because the label box is measured from it.
 */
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
    // The box takes 90% of the picture's width, leaving 5% at each side, and is 36 + 10 = 46 high
    // with the default adt.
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
    // The current box width is kept, so one given through setLabelBox survives a change of text
    // size.
    txt->setFieldSize(txt->tf->boxWidth(), boxH);
    // For a picture 100 high, size 36 and adt 10, y is 3 + (100 - 46 - 10) / 2 = 25, slightly
    // above the 27 that the constructor gives.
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
    // The parts are disposed before the base marks the button as disposed.
    if (txt) txt->dispose();
    if (bg) bg->dispose();
    VelEf::dispose();
}

const ScriptMembers<VelButton>& VelButton::scriptMembers() {
    static const ScriptMembers<VelButton> members = {
        {"text", [](VelButton& b, const ScriptValue& v) { b.setText(asText(v)); }, {}, {}},
        {"textSize", [](VelButton& b, const ScriptValue& v) { b.setTextSize(asInt(v)); }, {}, {}},
        {"textColor", [](VelButton& b, const ScriptValue& v) { b.setTextColor(numberColorOf(v)); }, {}, {}},
        {"color", [](VelButton& b, const ScriptValue& v) { b.setColor(tintColorOf(v)); }, {}, {}},
        intMember<VelButton>("adt", &VelButton::adt),
        objectMember<VelButton>("bg", &VelButton::bg),
        objectMember<VelButton>("txt", &VelButton::txt),
    };
    return members;
}

}  // namespace nimbleton
