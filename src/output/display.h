// Menu entry 3: the preview of the finished message and its save.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

void displayMessage(Run& run, Workspace& ws);
