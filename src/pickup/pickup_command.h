// `tarvo pickup INBOX`: takes the NTS traffic for the station's zips off
// the board into the inbox, each message once, and kills on the board
// only what is safe on disk.
#pragma once

#include <cstdio>
#include <span>

#include "edges/file_edge.h"
#include "base/exit_status.h"


inline constexpr const char* pickupUsageText =
    "Usage: tarvo pickup INBOX (--bbs HOST[:PORT] | --via COMMAND |\n"
    "                           --agw HOST:PORT --bbs-call CALL [--digi CALL,...])\n"
    "       --call CALL --zip LIST\n"
    "       [--keep] [--password-file PATH] [--timeout SECONDS] [--verbose] [--dry-run]\n";

// Success when every listed message was taken, or none was listed; failure
// when one was not, or the session failed; usage for a wrong command line
// or settings file.
[[nodiscard]] ExitStatus runPickupCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out,
                                          std::FILE* err);
