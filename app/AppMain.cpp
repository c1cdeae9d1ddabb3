/*
 * Passes the desktop start to runWindowed and returns its result.
 */
#include "app/AppMain.h"

#include "game/Bootstrap.h"

namespace nimbleton {
int runDesktop(int argc, char** argv) { return runWindowed(); }
}  // namespace nimbleton
