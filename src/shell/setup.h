// The operator's five settings of the run, and opening the message file.
#pragma once

#include "workspace/workspace.h"

void runOperatorSetup(Workspace& ws);
