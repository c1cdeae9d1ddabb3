/*
 * Installs the banner's hooks, then builds a screen around the given list and hands that screen
 * over to the list.
 */
#include "game/promotion/construct/PromotionViews.h"

#include <nlohmann/json.hpp>

#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/construct/McVelmoraBanner.h"
#include "game/promotion/construct/MoreGamesViewScreen.h"

namespace nimbleton {

void installPromotionViews(MoreGamesApp& list) {
    banner::installHooks();
    list.setView(std::make_unique<MoreGamesViewScreen>(list));
}

}  // namespace nimbleton
