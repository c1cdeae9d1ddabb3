#pragma once
// The art of the settings button group as the boot gate adds it to a host clip: it holds one BtnConfig,
// which does the work when it reaches the screen.
#include <memory>

#include "engine/library/Library.h"
#include "game/privacy/BtnConfig.h"

namespace nimbleton {

class BtnConfigMc : public engine::LibraryClip {
public:
    // A new group from the library (nullptr, with a log line, when the art is missing).
    static std::shared_ptr<BtnConfigMc> create();

    void construct() override;
    // The group inside.
    std::shared_ptr<BtnConfig> group() const { return group_.lock(); }

private:
    std::weak_ptr<BtnConfig> group_;
};

}  // namespace nimbleton
