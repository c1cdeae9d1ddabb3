#pragma once
// Starting the game on a backend: the library, fonts, sounds and services, then the root clip.
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/library/Library.h"

namespace nimbleton {

// Loads what the game needs (once per process, or again with reload) and returns whether the
// library loaded cleanly.
bool loadGameAssets(bool reload = false);
// Begins reading the game's library files on a thread of their own: made first thing in a process,
// then given to the run (useGameAssetsRead) for loadGameAssets to take.
std::unique_ptr<engine::LibraryFolderRead> readGameAssetsAhead();
void useGameAssetsRead(std::unique_ptr<engine::LibraryFolderRead> read);
// Registers every game class by name in the library.
void registerGameClasses();
// Makes the app on a backend and puts the game's root on its stage.
// The root is the shell, or the clip class named by rootClass (the engine's "DemoScene").
std::unique_ptr<engine::App> makeGameApp(std::unique_ptr<engine::Backend> backend, bool reload = false,
                                         const std::string& rootClass = "");
// The desktop run: a window where a display exists.
int runWindowed();

}  // namespace nimbleton
