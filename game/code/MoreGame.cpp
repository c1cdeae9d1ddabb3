/*
 * Both ways in end at the shell's btnLinkHandler, called with a null event; without a shell
 * nothing happens.
 */
#include "game/code/MoreGame.h"

#include "game/code/Press.h"
#include "game/code/main.h"

namespace nimbleton {

void MoreGame::more(const std::string&) {
    if (main::instanse) main::instanse->btnLinkHandler(nullptr);
}

void MoreGamesButton::construct() {
    addFrameScript(1, [this] { press_ = press::on(*this, [](engine::Event&) { MoreGame::more(); }); });
}

}  // namespace nimbleton
