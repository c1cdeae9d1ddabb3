/*
 * Forwards the registration of the privacy classes to registerSettingsButtonClasses.
 */
#include "game/Registration.h"
#include "game/privacy/BtnConfig.h"

namespace nimbleton {
void registerPrivacyClasses() { registerSettingsButtonClasses(); }
}  // namespace nimbleton
