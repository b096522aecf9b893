// The title screen and the date and time warning.
#pragma once

#include "console/run.h"

void showTitleScreen(Run& run);
// False when the operator pressed ESC to leave, or the run is ending.
bool confirmDateTime(Run& run);
