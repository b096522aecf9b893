// The operator's five settings of the run, and opening the message file.
#pragma once

#include "shell/workspace.h"

void runOperatorSetup(Workspace& ws);
