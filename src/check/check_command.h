// The command-line check and listing of message files: `tarvo check
// FILE...` and `tarvo list FILE`. They only read the files.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

inline constexpr int checkClean = 0;       // no file has an error
inline constexpr int checkFoundErrors = 1; // some file has an error
inline constexpr int checkUsageOrRead = 2; // a wrong command line or an unreadable file

// Prints one line per finding ("FILE:LINE: error: text") and a summary line
// per file to `out`; problems with the command line or a file go to `err`.
[[nodiscard]] int runCheckCommand(std::span<const char* const> files, std::FILE* out, std::FILE* err);

// Prints a header line, one line per message record and the log-off lines.
[[nodiscard]] int runListCommand(std::span<const char* const> files, std::FILE* out, std::FILE* err);
