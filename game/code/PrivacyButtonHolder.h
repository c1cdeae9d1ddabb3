#pragma once
// A place in a drawn screen for the privacy settings button: on its first frame it asks the boot
// gate to add a new settings button to it.
#include "engine/library/Library.h"

namespace nimbleton {

class PrivacyButtonHolder : public engine::LibraryClip {
public:
    void construct() override;
};

}  // namespace nimbleton
