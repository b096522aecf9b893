// The ends of a run: the fatal error report, the break of line entry, a lost
// terminal or a termination signal, and the plain end.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

inline constexpr int exitNormal = 0;
inline constexpr int exitFatal = 1;
inline constexpr int exitBreak = 130;

// Writes the fatal report below the cursor, closes the message file, stops
// the tones, waits for a key and ends the run with exitFatal.
[[noreturn]] void fatalError(std::string_view message,
                             std::source_location where = std::source_location::current());

// The place shown after "at address": four and four upper-case hexadecimal
// digits made from the source file's name and line, the same in every run.
std::string fatalAddress(std::source_location where);

// Ends a run after line entry wrote "*Break*": closes the message file,
// "Hit any key to return to system", a key, exitBreak.
[[noreturn]] void breakProgram();

// The terminal has gone or a termination signal arrived: writes and closes
// the message file and ends the run at once with `status`.
[[noreturn]] void endRunAbruptly(int status);

// Closes the message file, stops the tones, restores the terminal and ends
// the process with `status`. A failure on the way that ends the run again
// ends the process at once with the first status.
[[noreturn]] void endProgram(int status);

// Replaces what endProgram does after stopping the tones (the default
// restores the terminal and exits). Tests and fuzz drivers use it to return
// to their own code instead; the hook must not return.
using EndHook = void (*)(int status);
void setEndHook(EndHook hook);
