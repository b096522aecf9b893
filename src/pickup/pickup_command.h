// `tarvo pickup INBOX`: takes the NTS traffic for the station's zips off
// the board into the inbox, each message once, and kills on the board
// only what is safe on disk.
#pragma once

#include <cstdio>
#include <span>

inline constexpr int pickupAllTaken = 0;    // every listed message taken, or none listed
inline constexpr int pickupIncomplete = 1;  // some message not taken, or the session failed
inline constexpr int pickupUsage = 2;       // a wrong command line or settings file

inline constexpr const char* pickupUsageText =
    "Usage: tarvo pickup INBOX (--bbs HOST[:PORT] | --via COMMAND) --call CALL --zip LIST\n"
    "       [--keep] [--password-file PATH] [--timeout SECONDS] [--verbose] [--dry-run]\n";

[[nodiscard]] int runPickupCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err);
