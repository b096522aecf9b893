// The ends of a run: the fatal error report, the break of line entry, and
// the end itself, which every way out of the program goes through.
#pragma once

#include "console/run.h"

#include <source_location>
#include <string>
#include <string_view>

#include "edges/process_end.h"
#include "model/console_io.h"

// Writes the fatal report below the cursor, closes the message file, stops
// the tones, waits for a key, writes unsaved work to a recovery file and
// ends the run with exitFatal.
[[noreturn]] void fatalError(Run& run, std::string_view message,
                             std::source_location where = std::source_location::current());

// The place shown after "at address": four and four upper-case hexadecimal
// digits made from the source file's name and line, the same in every run.
std::string fatalAddress(std::source_location where);

// Ends a run after line entry wrote "*Break*": closes the message file,
// "Hit any key to return to system", a key, exitBreak.
[[noreturn]] void breakProgram(Run& run);

// Writes and closes the message file, stops the tones, shows the last
// frame, restores the terminal and ends the process with `status`. A
// failure on the way that ends the run again ends the process at once
// with the first status.
[[noreturn]] void endProgram(Run& run, int status);

// The input has gone or a termination signal arrived: nothing more can be
// typed. Unsaved work goes to a recovery file, then the run ends with the
// status for `input`.
[[noreturn]] void endForLostInput(Run& run, InputStatus input);
