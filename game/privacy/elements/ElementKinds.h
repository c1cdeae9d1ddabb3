#pragma once
// The element kinds of popup scripts, chosen by the prefix of an element's name ("ctrl_go" → "ctrl").
// A new kind is one line in the table of ElementKinds.cpp.
#include <memory>
#include <string>
#include <vector>

#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

struct ElementKind {
    const char* prefix;
    VelEfPtr (*make)();
};

const std::vector<ElementKind>& elementKinds();

// A new element of the kind of the prefix, or nullptr for a prefix that names no kind.
VelEfPtr makeElmClass(const std::string& prefix);

}  // namespace nimbleton
