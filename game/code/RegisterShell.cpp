#include "game/Registration.h"

namespace nimbleton {
void registerShellClasses() {}
}  // namespace nimbleton
