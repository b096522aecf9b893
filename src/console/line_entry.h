// Prompted entry of one line, with a small line editor and the
// "Redo from start" retry. The caller writes the question first.
#pragma once

#include "console/run.h"

#include <string>

inline constexpr int entryLineLimit = 255;

// Each gives an empty line or 0 once the run is ending: the caller returns.
std::string promptLine(Run& run);
float promptNumber(Run& run);
