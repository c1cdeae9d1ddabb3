#pragma once
// The game's own script lines for the player: "level N" sets main.levelId (1 to 4), so a script
// can open a later level through the doors without playing the ones before it.
#include <string>
#include <vector>

#include "game/code/main.h"
#include "tools/play/Player.h"

namespace play {

inline void addGameCommands(Player& player) {
    player.addCommand("level", [](const std::vector<std::string>& args) {
        if (args.size() != 1 || args[0].size() != 1 || args[0][0] < '1' || args[0][0] > '4') return false;
        nimbleton::main::levelId = args[0][0] - '0';
        return true;
    });
}

}  // namespace play
