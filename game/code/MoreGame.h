#pragma once
// The more-games entry points: MoreGame.more opens the promotion client's list through the shell;
// the more-games button is a drawn clip that calls it on a press.
#include <string>

#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class MoreGame {
public:
    // The text is accepted and ignored.
    static void more(const std::string& text = "");
};

class MoreGamesButton : public engine::LibraryClip {
public:
    void construct() override;

private:
    engine::Subscription press_;
};

}  // namespace nimbleton
