// The title screen and the date and time warning.
#pragma once

void showTitleScreen();
// False when the operator pressed ESC to leave.
bool confirmDateTime();
