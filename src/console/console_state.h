// The console's part of a run (console/run.h): the screen model,
// the key queue, the installed ConsoleIo and the counters, and the key fetch
// that reports the input's end or a signal as a value. The console
// operations and the ends of a run both build on it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "console/run.h"
#include "edges/terminal.h"
#include "screen/console_io.h"
#include "screen/keys.h"
#include "screen/screen.h"

// The run's console io, screen model and counters.
void installConsoleIo(Run& run, ConsoleIo io);
const ConsoleIo& installedConsoleIo(Run& run);
ScreenModel& screenModel(Run& run);
ConsoleStats& consoleStats(Run& run);

// Decides that the run ends with `status` (the first decision holds) and
// keeps the screen as it stands for the end to show. From then on the
// console shows, sounds and reads nothing, and the screens return.
void endRun(Run& run, ExitStatus status);
bool runEnding(const Run& run);

// Shows the model on the terminal now (done before every wait anyway).
void presentScreen(Run& run);
// Shows the model, then sounds the terminal's bell.
void ringTerminalBell(Run& run);
// Reads the system clock once, for texts that must agree with each other.
std::timespec clockNow(Run& run);

// The first key of the queue. With `wait` keys are fetched until one is
// there; without, only what has arrived is fetched. No key: `input` says
// why (open when none is waiting yet, or the run is ending).
struct KeyRead {
    std::optional<Key> key;
    InputStatus input;
};
[[nodiscard]] KeyRead nextKey(Run& run, bool wait);
// Waits until a key is queued, without taking it.
[[nodiscard]] InputStatus waitForQueuedKey(Run& run);
// Fetches what has arrived and drops every queued key.
[[nodiscard]] InputStatus dropTypeAhead(Run& run);

// Why the terminal did not start, in the words standard error shows.
std::string terminalStartProblem(const TerminalStart& start);

// The exit status for an input that is no longer open.
ExitStatus exitStatusFor(InputStatus input);
