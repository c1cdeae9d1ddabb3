// Desktop entry point: a real window where a display exists.
#include "app/AppMain.h"

int main(int argc, char** argv) { return nimbleton::runDesktop(argc, argv); }
