#include "shell/setup.h"

void runOperatorSetup(Workspace&) {}
