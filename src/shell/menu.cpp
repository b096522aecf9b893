#include "shell/menu.h"

#include "console/fatal.h"

void runMainMenu(Workspace&) { leaveProgram(); }
void leaveProgram() { endProgram(exitNormal); }
