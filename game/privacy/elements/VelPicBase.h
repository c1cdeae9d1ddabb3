#pragma once
// The built-in pictures of popup elements: five bitmaps made once and shared by every element that
// shows them, and two vector backgrounds made new for each request. The art lives in the clip library
// (assets/library/privacy_pictures.json).
#include <map>
#include <set>
#include <string>

#include "engine/display/Bitmap.h"
#include "engine/display/MovieClip.h"

namespace nimbleton {

class VelPicBase {
public:
    // The instance of the run, made at first use.
    static VelPicBase& INS();
    VelPicBase() = default;

    // The shared bitmap of that name ("BmpBgDark", "BmpBgHoney", "BmpBtnHoney", "BmpFlagUp",
    // "BmpFlagDown"), or nullptr.
    engine::BitmapDataPtr getPic(const std::string& name);
    // A new clip of that name ("VecBgHoney", "VecBgBlue"), or nullptr.
    engine::MovieClipPtr getVec(const std::string& name);

    // Makes the next small shared bitmap not made yet, buttons first (missing art and large pictures
    // are passed over quietly); true once none is left. Idle frames before the popups call it.
    bool makeOneAhead();

    static bool isPicName(const std::string& name);
    static bool isVecName(const std::string& name);

private:
    std::map<std::string, engine::BitmapDataPtr> bitmaps_;
    std::set<std::string> madeAhead_;  // tried once each, made or not
};

}  // namespace nimbleton
