// The main menu, the hub of the run, and leaving the program.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

[[noreturn]] void runMainMenu(Run& run, Workspace& ws);
[[noreturn]] void leaveProgram(Run& run);
