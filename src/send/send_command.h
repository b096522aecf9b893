// `tarvo send FILE --bbs HOST[:PORT] --call CALL`: delivers the records of
// a message file to the board, moves the delivered ones to FILE.sent and
// leaves the rest in FILE.
#pragma once

#include <cstdio>
#include <span>

#include "edges/file_edge.h"
#include "base/exit_status.h"


inline constexpr const char* sendUsageText =
    "Usage: tarvo send FILE (--bbs HOST[:PORT] | --via COMMAND |\n"
    "                        --agw HOST:PORT --bbs-call CALL [--digi CALL,...]) --call CALL\n"
    "                  [--password-file PATH] [--timeout SECONDS] [--verbose] [--dry-run]\n";

// `args` are the words after "send". Progress goes to `out`, failures to `err`.
// Success when every record was delivered or was on the board already;
// failure when one was not, or the session failed; usage for a wrong
// command line or a file that cannot be read.
[[nodiscard]] ExitStatus runSendCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out,
                                        std::FILE* err);
