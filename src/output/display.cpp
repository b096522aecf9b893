#include "output/display.h"

void displayMessage(Workspace&) {}
