// The ARL list shown in place of the editor, to choose a text from.
#pragma once

#include "console/run.h"

#include <optional>

// The number of the text chosen, or nothing when the operator went back.
// Leaves the screen to the caller to draw again.
std::optional<int> pickArlText(Run& run);
