// `tarvo arl`: the ARL numbered radiogram texts on standard output, all of
// them, the one of a number, or those that hold some words.
#pragma once

#include <cstdio>
#include <span>

#include "base/exit_status.h"

// Success when something was printed, failure when no text matches.
[[nodiscard]] ExitStatus runArlCommand(std::span<const char* const> operands, std::FILE* out, std::FILE* err);
