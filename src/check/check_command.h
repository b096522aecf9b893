// The command-line check and listing of message files: `tarvo check
// FILE...` and `tarvo list FILE`. They only read the files.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "edges/file_edge.h"
#include "base/exit_status.h"
#include "check/piece_check.h"


// Prints one line per finding ("FILE:LINE: error: text") and a summary line
// per file to `out`; problems with the command line or a file go to `err`.
// Success when no file has an error, failure when one has, usage for a
// wrong command line or a file that cannot be read. A file is checked in
// pieces of about `pieceSize` bytes.
[[nodiscard]] ExitStatus runCheckCommand(std::span<const char* const> files, const FileEdge& disk, std::FILE* out,
                                         std::FILE* err, std::size_t pieceSize = defaultPieceSize);

// Prints a header line, one line per message record and the log-off lines.
// Success, or usage for a wrong command line or a file that cannot be read.
[[nodiscard]] ExitStatus runListCommand(std::span<const char* const> files, const FileEdge& disk, std::FILE* out,
                                        std::FILE* err);
