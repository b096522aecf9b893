// The main menu, the hub of the run, and leaving the program.
#pragma once

#include "workspace/workspace.h"

[[noreturn]] void runMainMenu(Workspace& ws);
[[noreturn]] void leaveProgram();
