#include "game/Registration.h"

namespace nimbleton {
void registerPrivacyClasses() {}
}  // namespace nimbleton
