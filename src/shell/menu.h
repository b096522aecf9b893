// The main menu, the hub of the run, and leaving the program.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

// Returns once the end of the run is decided: by leaving through entry 4,
// or by a failure, a break or the input's end in any screen.
void runMainMenu(Run& run, Workspace& ws);
void leaveProgram(Run& run);
