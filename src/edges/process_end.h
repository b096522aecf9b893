// The end of the process: the exit statuses, the guard against ending
// twice, and the one sequence every end goes through.
#pragma once

#include <functional>
#include <string>

#include "edges/file_channel.h"
#include "edges/sound.h"

inline constexpr int exitNormal = 0;
inline constexpr int exitFatal = 1;
inline constexpr int exitBreak = 130;
constexpr int exitForSignal(int signal) { return 128 + signal; }

// What endProcess does after stopping the tones, in place of showing the
// last frame, restoring the terminal and exiting. Tests and fuzz drivers
// use it to return to their own code instead; the hook must not return.
using EndHook = void (*)(int status);

// Where a run is on its way out: the one record the ends consult. Owned by
// the run.
struct RunEnd {
    enum class Stage { running, reporting, ending };
    EndHook hook = nullptr;
    Stage stage = Stage::running;
    int status = 0;    // of the end under way
    std::string note;  // a line for standard error once the terminal is restored
};

// Marks the start of a report that ends the run (the fatal report, the
// break). False when a report or the end is under way already: the caller
// then ends at once instead of reporting again.
[[nodiscard]] bool beginFinalReport(RunEnd& end);

// Writes and closes the message file, stops the tones, shows the last frame
// with `showLastFrame` (when given), restores the terminal and ends the
// process with `status`. A second end while this one is under way (a
// failure on the way) ends the process at once, with the first status.
[[noreturn]] void endProcess(RunEnd& end, MessageChannel& channel, Sound& sound, int status,
                             const std::function<void()>& showLastFrame = {});
