/*
 * Ties class names to the code behind them, so that the shell's clips and screens can be made by
 * name. Drawn clips go to the engine's library, while screens go to ScreenRegistry, where three
 * levels get a placeholder factory instead of a class. The library is reached through the current
 * run, so a run must exist before this is called.
 */
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/boot/BootUp.h"
#include "game/Registration.h"
#include "game/code/BrandIntroClip.h"
#include "game/code/ClipKinds.h"
#include "game/code/DoorSkin.h"
#include "game/code/FailSkin.h"
#include "game/code/HandOverClip.h"
#include "game/code/KcSkin.h"
#include "game/code/LdSkin.h"
#include "game/code/LevelPlaceholder.h"
#include "game/code/MRoleSkin.h"
#include "game/code/MUSICMc.h"
#include "game/code/MoreGame.h"
#include "game/code/MusicButton.h"
#include "game/code/PauseButton.h"
#include "game/code/PauseSkin.h"
#include "game/code/PigIco.h"
#include "game/code/PrivacyButtonHolder.h"
#include "game/code/ScreenRegistry.h"
#include "game/code/WinSkin.h"
#include "game/code/main.h"
#include "game/promotion/construct/Velmora.h"

namespace nimbleton {

void registerShellClasses() {
    auto& lib = engine::run().library();
    lib.registerClass<main>("main");
    // There is one boot gate per run; making it by name gives that one.
    lib.registerClass("BootUp",
                      [] { return std::static_pointer_cast<engine::DisplayObject>(BootUp::init()); });
    lib.registerClass<MusicButton>("MusicButton");
    lib.registerClass<PauseButton>("PauseButton");
    lib.registerClass<MoreGamesButton>("MoreGamesButton");
    lib.registerClass<MUSICMc>("MUSICMc");
    lib.registerClass<PigIco>("PigIco");
    lib.registerClass<BrandIntroClip>("BrandIntroClip");
    lib.registerClass<PrivacyButtonHolder>("PrivacyButtonHolder");
    lib.registerClass<HandOverClip>("HandOverClip");
    // The promotion banner's holder, wherever a screen places one.
    lib.registerClass<Velmora>("Velmora");
    registerClipKinds();

    // These names match the strings that the screens pass to addGameContent() and
    // addRemindContent(), such as "MRoleSkin" and "PauseSkin", so a name changed here has to be
    // changed there too.
    ScreenRegistry::add<KcSkin>("KcSkin");
    ScreenRegistry::add<MRoleSkin>("MRoleSkin");
    ScreenRegistry::add<DoorSkin>("DoorSkin");
    ScreenRegistry::add<LdSkin>("LdSkin");
    ScreenRegistry::add<WinSkin>("WinSkin");
    ScreenRegistry::add<FailSkin>("FailSkin");
    ScreenRegistry::add<PauseSkin>("PauseSkin");
    // The rooms of levels 2 to 4 add their games later; until then the level waits in its room.
    lib.registerClass<LevelPlaceholder>("LevelPlaceholder");
    // LdSkin opens "Game" + levelId, so a levelId of 2 asks for "Game2". The factory looks up the
    // library when it is called, not now, and makes a new LevelPlaceholder by its registered name.
    for (const char* level : {"Game2", "Game3", "Game4"})
        ScreenRegistry::addPlaceholder(
            level, [] { return engine::run().library().createAs<ScreenClip>("LevelPlaceholder"); });
}

}  // namespace nimbleton
