#include "game/Registration.h"

namespace nimbleton {
void registerTreatmentClasses() {}
}  // namespace nimbleton
