// The header form: the 14 addressee, header, signature and return fields.
#pragma once

#include "console/run.h"

#include "workspace/workspace.h"

void runHeaderForm(Run& run, Workspace& ws);
