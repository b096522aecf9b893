// The operator's five settings of the run, and opening the message file.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

void runOperatorSetup(Run& run, Workspace& ws);

// Relay mode: only the message file's name; the received preambles bring
// the rest.
void runRelaySetup(Run& run, Workspace& ws);
