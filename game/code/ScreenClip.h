#pragma once
// A screen of the game: a drawn clip with a class of its own. The shell makes it by class name,
// calls init() once, and adds it to a layer; the screen removes itself when it leads on.
#include "engine/library/Library.h"

namespace nimbleton {

class ScreenClip : public engine::LibraryClip {
public:
    virtual void init() {}
    // The pause panel calls these on every screen of the game layer: the treatment games stop and
    // restart their countdowns, other screens have nothing to pause. The panel may call pauseGame
    // twice in a row (its init runs twice), so both must be idempotent.
    virtual void pauseGame() {}
    virtual void continueGame() {}
};

}  // namespace nimbleton
