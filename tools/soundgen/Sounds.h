#pragma once
// The catalogue of sounds the generator knows: each name is the asset name the game plays and the
// file name ("<name>.wav") it is written to.
#include <functional>
#include <string>
#include <vector>

#include "Synth.h"

namespace soundgen {

struct Recipe {
    std::string name;
    std::function<Buffer()> make;
};

// Effects are 44.1 kHz mono; the music is 22.05 kHz stereo (a 30-second loop at half the rate
// keeps the asset small, and its gentle, filtered content has nothing above 11 kHz to lose).
const std::vector<Recipe>& effectRecipes();
Buffer makeBgm();

}  // namespace soundgen
