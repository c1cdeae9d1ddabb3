#include "game/code/SideGameHost.h"

namespace nimbleton {

std::weak_ptr<SideGameHost>& SideGameHost::game2() {
    static std::weak_ptr<SideGameHost> host;
    return host;
}

std::weak_ptr<SideGameHost>& SideGameHost::game3() {
    static std::weak_ptr<SideGameHost> host;
    return host;
}

}  // namespace nimbleton
