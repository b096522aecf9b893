// The header form: the 14 addressee, header, signature and return fields.
#pragma once

#include "workspace/workspace.h"

void runHeaderForm(Workspace& ws);
