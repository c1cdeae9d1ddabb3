/*
 * Goes through the direct children of a container and acts on the movie clips among them, skipping
 * other kinds; neither method walks down to deeper levels.
 */
#include "game/code/ChildrenMethod.h"

#include "engine/display/MovieClip.h"

namespace nimbleton {

void ChildrenMethod::childAllStop(engine::DisplayObjectContainer& container) {
    for (auto& c : container.children())
        if (auto mc = std::dynamic_pointer_cast<engine::MovieClip>(c)) mc->stop();
}

void ChildrenMethod::child_childrenMouseEnabled(engine::DisplayObjectContainer& container) {
    for (auto& c : container.children())
        if (auto mc = std::dynamic_pointer_cast<engine::MovieClip>(c)) mc->mouseChildren = false;
}

}  // namespace nimbleton
