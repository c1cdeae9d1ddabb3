/*
 * Makes the clips of the treatment games known to the library by name and adds two level screens
 * to the registry. As with the shell's classes, it needs a current run.
 */
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/Registration.h"
#include "game/code/AnimalSkin.h"
#include "game/code/CaoSkin.h"
#include "game/code/CaoSkin2.h"
#include "game/code/CaoSkin3.h"
#include "game/code/Game1.h"
#include "game/code/Game4.h"
#include "game/code/SGame1.h"
#include "game/code/SGame2.h"
#include "game/code/SGame3.h"
#include "game/code/ScreenRegistry.h"

namespace nimbleton {

void registerTreatmentClasses() {
    auto& lib = engine::run().library();
    lib.registerClass<CaoSkin>("CaoSkin");
    lib.registerClass<CaoSkin2>("CaoSkin2");
    lib.registerClass<CaoSkin3>("CaoSkin3");
    lib.registerClass<AnimalSkin>("AnimalSkin");
    lib.registerClass<SGame1>("SGame1");
    lib.registerClass<SGame2>("SGame2");
    lib.registerClass<SGame3>("SGame3");
    // Levels go to ScreenRegistry and not to the library, under the name LdSkin builds: levelId 1
    // gives "Game1".
    ScreenRegistry::add<Game1>("Game1");
    ScreenRegistry::add<Game4>("Game4");
}

}  // namespace nimbleton
