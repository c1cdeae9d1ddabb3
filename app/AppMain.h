/*
 * Declares the desktop start that main calls for its exit code.
 */
#pragma once
namespace nimbleton {
int runDesktop(int argc, char** argv);
}
