#pragma once
// Plugs the banner and the more-games list screen into the promotion client when it starts.
namespace nimbleton {
class MoreGamesApp;
void installPromotionViews(MoreGamesApp& list);
}  // namespace nimbleton
