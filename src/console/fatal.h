// The ends of a run: the fatal error report, the break of line entry, the
// lost input, and the end itself, which every way out of the program goes
// through in main.
#pragma once

#include "console/run.h"

#include <source_location>
#include <string>
#include <string_view>

#include "edges/process_end.h"
#include "screen/console_io.h"

// Writes the fatal report below the cursor, closes the message file, stops
// the tones, waits for a key, writes unsaved work to a recovery file and
// decides the end with ExitStatus::failure: the caller returns, and so does every
// screen, down to main.
void fatalError(Run& run, std::string_view message, std::source_location where = std::source_location::current());

// The place shown after "at address": four and four upper-case hexadecimal
// digits made from the source file's name and line, the same in every run.
std::string fatalAddress(std::source_location where);

// Ends a run after line entry wrote "*Break*": closes the message file,
// "Hit any key to return to system", a key, and the end decided with
// ExitStatus::interrupted.
void breakProgram(Run& run);

// The input has gone or a termination signal arrived: nothing more can be
// typed. Unsaved work goes to a recovery file, then the end is decided
// with the status for `input`.
void endForLostInput(Run& run, InputStatus input);

// The one end of the process, run by main once the screens have returned:
// writes and closes the message file, stops the tones, shows the screen as
// it was when the end was decided, restores the terminal and exits with the
// status decided (`status` when the end was not decided before).
[[noreturn]] void endProgram(Run& run, ExitStatus status);
