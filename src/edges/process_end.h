// The end of the process: the exit statuses, the guard against ending
// twice, and the one sequence every end goes through.
#pragma once

inline constexpr int exitNormal = 0;
inline constexpr int exitFatal = 1;
inline constexpr int exitBreak = 130;
constexpr int exitForSignal(int signal) { return 128 + signal; }

// Marks the start of a report that ends the run (the fatal report, the
// break). False when a report or the end is under way already: the caller
// then ends at once instead of reporting again.
[[nodiscard]] bool beginFinalReport();

// Writes and closes the message file, stops the tones, shows the last frame
// with `showLastFrame` (when given), restores the terminal and ends the
// process with `status`. A second end while this one is under way (a
// failure on the way) ends the process at once, with the first status.
[[noreturn]] void endProcess(int status, void (*showLastFrame)() = nullptr);

// Puts the end back to a run that is not ending (for a test's next run).
void resetProcessEnd();

// Replaces what endProcess does after stopping the tones (the default
// shows the last frame, restores the terminal and exits). Tests and fuzz
// drivers use it to return to their own code instead; the hook must not
// return.
using EndHook = void (*)(int status);
void setEndHook(EndHook hook);
