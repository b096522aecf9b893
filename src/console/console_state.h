// The console's state for the run: the one screen model, the key queue, the
// installed ConsoleIo and the counters, and the key fetch that reports the
// input's end or a signal as a value. The console operations and the ends
// of a run both build on it.
#pragma once

#include <ctime>
#include <optional>

#include "model/console_io.h"
#include "model/keys.h"
#include "model/screen.h"

// Counters of what the console sounded, for tests and diagnostics.
struct ConsoleStats {
    int bells = 0;
    int errorTones = 0;
};

void installConsoleIo(ConsoleIo io);
// The ConsoleIo installed now (a test's console puts it back when done).
const ConsoleIo& installedConsoleIo();
// Puts the run's state back to its start, for the next run in the same
// process: the model, key queue and counters, the end under way, the
// message file (written and closed), the source of unsaved work and the
// tones recorded.
void resetRun();
ScreenModel& screenModel();
ConsoleStats& consoleStats();

// Shows the model on the terminal now (done before every wait anyway).
void presentScreen();
// Shows the model, then sounds the terminal's bell.
void ringTerminalBell();
// Reads the system clock once, for texts that must agree with each other.
std::timespec clockNow();

// The first key of the queue. With `wait` keys are fetched until one is
// there; without, only what has arrived is fetched. No key: `input` says
// why (open when none is waiting yet).
struct KeyRead {
    std::optional<Key> key;
    InputStatus input;
};
[[nodiscard]] KeyRead nextKey(bool wait);
// Waits until a key is queued, without taking it.
[[nodiscard]] InputStatus waitForQueuedKey();
// Fetches what has arrived and drops every queued key.
[[nodiscard]] InputStatus dropTypeAhead();

// The exit status for an input that is no longer open.
int exitStatusFor(InputStatus input);
