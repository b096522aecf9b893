// Prompted entry of one line, with a small line editor and the
// "Redo from start" retry. The caller writes the question first.
#pragma once

#include "console/run.h"

#include <string>
#include <string_view>

inline constexpr int entryLineLimit = 255;

// Each gives an empty line or 0 once the run is ending: the caller returns.
// With `kept`, the first attempt's line starts holding it: carriage return
// first keeps it, a character typed first replaces it, an editing key
// first edits it.
std::string promptLine(Run& run, std::string_view kept = {});
float promptNumber(Run& run, std::string_view kept = {});

// The line that gives `value` back through promptLine: in double quotes
// when it holds a comma, a double quote or blanks at its ends.
[[nodiscard]] std::string keptEntryText(std::string_view value);
