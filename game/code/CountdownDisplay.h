#pragma once
// The countdown display the treatment games share: three text fields `timeTxt1` (minutes with a
// leading "0"), `timeTxt2` (":") and `timeTxt3` (seconds, two digits) in white, size 40, in the
// shell's first embedded font.
#include <array>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/text/TextFormat.h"

namespace nimbleton {

class CountdownDisplay {
public:
    // The three texts for t seconds left: 120 → "02", ":", "00"; 75 → "01", ":", "15".
    static std::array<std::string, 3> texts(int seconds);
    // The format of the three fields: colour 0xFFFFFF, size 40, the first of main's fontArr.
    static engine::TextFormat format();
    // Sets the fields' format and marks them as drawn with the embedded font.
    static void setFormat(const engine::DisplayObjectContainer& content);
    // Shows t seconds on the fields of the content; the format is applied to the whole text after
    // each change. Fields the content lacks are skipped.
    static void show(const engine::DisplayObjectContainer& content, int seconds);
};

}  // namespace nimbleton
