#pragma once
// Two operations over the clip children of a container.
#include "engine/display/DisplayObjectContainer.h"

namespace nimbleton {

class ChildrenMethod {
public:
    // Stops every child that is a clip.
    static void childAllStop(engine::DisplayObjectContainer& container);
    // Makes the children of every clip child ignore the pointer, so that the clip itself is the
    // target of presses on it.
    static void child_childrenMouseEnabled(engine::DisplayObjectContainer& container);
};

}  // namespace nimbleton
