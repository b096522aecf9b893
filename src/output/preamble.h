// The preamble line of a message and its check (the word count).
#pragma once

#include <string>

#include "shell/workspace.h"

int countCheck(const Workspace& ws);
// Reads the clock once (currentDate, currentTime).
std::string buildPreamble(const Workspace& ws);
