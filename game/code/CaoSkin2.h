#pragma once
// The fast tuft: two steps of 5 units each frame.
#include "game/code/CaoSkin.h"

namespace nimbleton {

class CaoSkin2 : public CaoSkin {
protected:
    int stepsPerFrame() const override { return 2; }
};

}  // namespace nimbleton
