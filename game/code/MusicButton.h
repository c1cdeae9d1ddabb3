#pragma once
// The shell's music button: frame 1 means music on, frame 2 music off. Its frame is the user's
// choice, which the shell's activateSound respects.
#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class MusicButton : public engine::LibraryClip {
public:
    void construct() override;

private:
    engine::Subscription press_;
};

}  // namespace nimbleton
