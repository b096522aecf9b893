/*
 * Refuses every start with a text in `error`; restoring does nothing.
 */
#include "console/terminal.h"

bool startTerminal(int, int, std::string& error)
{
    error = "terminal not built yet";
    return false;
}

void restoreTerminal() {}
