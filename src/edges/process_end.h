// The end of a run: the decision that the run is over,
// and the one sequence every end goes through once the run is back in main.
#pragma once

#include <functional>
#include <string>

#include "edges/file_channel.h"
#include "edges/sound.h"
#include "base/exit_status.h"


// Where a run is on its way out: the one record the ends consult. Owned by
// the run. Once the end is decided the screens only return, down to main,
// which runs endProcess.
struct RunEnd {
    enum class Stage { running, reporting, decided };
    Stage stage = Stage::running;
    ExitStatus status = ExitStatus::success;  // of the end decided
    std::string note;  // a line for standard error once the terminal is restored
};

// Marks the start of a report that ends the run (the fatal report, the
// break). False when a report or the end is under way already: the caller
// then decides the end at once instead of reporting again.
[[nodiscard]] bool beginFinalReport(RunEnd& end);

// Decides that the run ends with `status`. The first decision holds: a
// failure on the way out does not change how the run ends.
void decideEnd(RunEnd& end, ExitStatus status);
// True from the decision on: nothing more is shown, sounded, read or
// written, and every screen returns.
bool endDecided(const RunEnd& end);

// Writes and closes the message file, stops the tones, shows the last frame
// with `showLastFrame` (when given), restores the terminal and ends the
// process with the status decided (`status` when none was).
[[noreturn]] void endProcess(RunEnd& end, MessageChannel& channel, Sound& sound, ExitStatus status,
                             const std::function<void()>& showLastFrame = {});
