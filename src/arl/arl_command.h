// `tarvo arl`: the ARL numbered radiogram texts on standard output, all of
// them, the one of a number, or those that hold some words.
#pragma once

#include <cstdio>
#include <span>

// Exit status 0 when something was printed, 1 when no text matches.
int runArlCommand(std::span<const char* const> operands, std::FILE* out, std::FILE* err);
