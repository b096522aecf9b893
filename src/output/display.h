// Menu entry 3: the preview of the finished message and its save.
#pragma once

#include "workspace/workspace.h"

void displayMessage(Workspace& ws);
