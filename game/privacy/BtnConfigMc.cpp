/*
 * Creates the wrapper clip from the library and, on construct, finds the first BtnConfig among its
 * direct children.
 */
#include "game/privacy/BtnConfigMc.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace nimbleton {

std::shared_ptr<BtnConfigMc> BtnConfigMc::create() {
    auto mc = engine::run().library().createAs<BtnConfigMc>("BtnConfigMc");
    if (!mc) engine::log("[BtnConfigMc] the settings button cannot be made: no class \"BtnConfigMc\"");
    return mc;
}

void BtnConfigMc::construct() {
    stop();
    for (const auto& c : children()) {
        if (auto g = std::dynamic_pointer_cast<BtnConfig>(c)) {
            // Held weakly because the child list keeps the group alive; group() gives nullptr once
            // it is gone.
            group_ = g;
            return;
        }
    }
    engine::log("[BtnConfigMc] the art holds no BtnConfig");
}

}  // namespace nimbleton
