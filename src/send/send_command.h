// `tarvo send FILE --bbs HOST[:PORT] --call CALL`: delivers the records of
// a message file to the board, moves the delivered ones to FILE.sent and
// leaves the rest in FILE.
#pragma once

#include <cstdio>
#include <span>

inline constexpr int sendAllDelivered = 0;  // every record delivered, or already on the board
inline constexpr int sendIncomplete = 1;    // a record not delivered, or the session failed
inline constexpr int sendUsageOrRead = 2;   // a wrong command line or an unreadable file

inline constexpr const char* sendUsageText =
    "Usage: tarvo send FILE (--bbs HOST[:PORT] | --via COMMAND |\n"
    "                        --agw HOST:PORT --bbs-call CALL [--digi CALL,...]) --call CALL\n"
    "                  [--password-file PATH] [--timeout SECONDS] [--verbose] [--dry-run]\n";

// `args` are the words after "send". Progress goes to `out`, failures to `err`.
[[nodiscard]] int runSendCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err);
