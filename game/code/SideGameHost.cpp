#include "game/code/SideGameHost.h"

#include "engine/core/Run.h"

namespace nimbleton {

namespace {
// The run's games that host a side game.
struct Hosts {
    std::weak_ptr<SideGameHost> game2, game3;
};
}  // namespace

std::weak_ptr<SideGameHost>& SideGameHost::game2() { return engine::run().state<Hosts>().game2; }

std::weak_ptr<SideGameHost>& SideGameHost::game3() { return engine::run().state<Hosts>().game3; }

}  // namespace nimbleton
