#pragma once
// The drawn clips the interpreter makes by class name: the two settings-menu buttons "BtnMainPrivacy"
// and "BtnMainConsent" and the cover "McBgCover" that dims the game behind a popup.
#include <functional>
#include <string>

#include "engine/display/MovieClip.h"

namespace nimbleton {

using ClipFactory = std::function<engine::MovieClipPtr(const std::string& className)>;

// The factory in use (the default one unless set).
ClipFactory& privacyClipFactory();
// The clip library's symbol of that name when it has one, else the drawings of this file; any other
// class name gives an empty clip of that class name.
engine::MovieClipPtr makeDefaultPrivacyClip(const std::string& className);

}  // namespace nimbleton
