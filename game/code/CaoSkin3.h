#pragma once
// The flower tuft: it moves like CaoSkin; the drawn content gives it another look.
#include "game/code/CaoSkin.h"

namespace nimbleton {

class CaoSkin3 : public CaoSkin {};

}  // namespace nimbleton
