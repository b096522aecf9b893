// `tarvo form FILE N [-o PATH]`: the radiogram form of the file's message
// N (its position as `tarvo list` shows it) as a printable HTML page, on
// standard output or into PATH. The message file is only read.
#pragma once

#include <cstdio>
#include <span>

#include "base/exit_status.h"
#include "edges/file_edge.h"

// success when the page is written, failure when it could not be, usage
// for a wrong command line, a file that cannot be read or no message N.
[[nodiscard]] ExitStatus runFormCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out,
                                        std::FILE* err);
