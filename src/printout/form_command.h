// `tarvo form FILE N [-o PATH]`: the radiogram form of the file's message
// N (its position as `tarvo list` shows it) as a printable HTML page, on
// standard output or into PATH. The message file is only read.
#pragma once

#include <cstdio>
#include <span>

inline constexpr int formWritten = 0;     // the page is written
inline constexpr int formNotWritten = 1;  // the page could not be written
inline constexpr int formRefused = 2;     // a wrong command line, an unreadable file, no message N

[[nodiscard]] int runFormCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err);
