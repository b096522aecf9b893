#include "shell/startup.h"

void showTitleScreen() {}
bool confirmDateTime() { return false; }
