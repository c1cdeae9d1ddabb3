#pragma once
// Each room of the game registers its classes by name in the clip library.
namespace nimbleton {
void registerShellClasses();      // game/code: the shell, its clip kinds and the menu and result screens
void registerTreatmentClasses();  // game/code: the treatment and side games
void registerPrivacyClasses();    // game/privacy: popup elements and consent screens
}  // namespace nimbleton
