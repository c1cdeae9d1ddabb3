/*
 * Empties the popup container, reading the child count anew before each removal.
 */
#include "game/privacy/elements/VelPopup.h"

namespace nimbleton {

void VelPopup::dispose() {
    while (numChildren() > 0) removeChildAt(numChildren() - 1);
}

}  // namespace nimbleton
