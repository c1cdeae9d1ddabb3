/*
 * Turns a number of seconds into three texts and writes them into the fields that a screen's
 * content holds. setFormat() prepares the fields, and show() then runs for each new value; both
 * take the look from format().
 */
#include "game/code/CountdownDisplay.h"

#include <algorithm>

#include "engine/text/TextField.h"
#include "game/code/main.h"

namespace nimbleton {

namespace {
const char* const kFields[3] = {"timeTxt1", "timeTxt2", "timeTxt3"};
}

std::array<std::string, 3> CountdownDisplay::texts(int t) {
    // A negative time counts as 0; 9 seconds give "00", ":" and "09".
    t = std::max(0, t);
    int minutes = t / 60, seconds = t - 60 * minutes;
    std::string sec = std::to_string(seconds);
    if (sec.size() == 1) sec = "0" + sec;
    return {"0" + std::to_string(minutes), ":", sec};
}

engine::TextFormat CountdownDisplay::format() {
    std::string font = "FontHouse";
    // Without a main object or a font in its list, the name above stays.
    if (main::instanse && !main::instanse->fontArr.empty()) font = main::instanse->fontArr.front();
    return engine::TextFormat(font, 40.0, 0xFFFFFFu);
}

void CountdownDisplay::setFormat(const engine::DisplayObjectContainer& content) {
    auto f = format();
    for (const char* name : kFields) {
        if (auto tf = content.child<engine::TextField>(name)) {
            tf->setEmbedFonts(true);
            // Over the field's own format, so its box alignment and outline stay for new texts.
            auto d = tf->defaultTextFormat();
            d.merge(f);
            tf->setDefaultTextFormat(d);
            tf->setTextFormat(f);
        }
    }
}

void CountdownDisplay::show(const engine::DisplayObjectContainer& content, int seconds) {
    auto f = format();
    auto t = texts(seconds);
    for (int i = 0; i < 3; ++i) {
        if (auto tf = content.child<engine::TextField>(kFields[i])) {
            // From 119 to 118 only the seconds text differs, so the other two fields are not set
            // again.
            if (tf->text() != t[i]) tf->setText(t[i]);
            tf->setTextFormat(f);
        }
    }
}

}  // namespace nimbleton
