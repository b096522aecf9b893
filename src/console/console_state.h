// The console's part of the current run (console/run.h): the screen model,
// the key queue, the installed ConsoleIo and the counters, and the key fetch
// that reports the input's end or a signal as a value. The console
// operations and the ends of a run both build on it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "console/run.h"
#include "edges/terminal.h"
#include "model/console_io.h"
#include "model/keys.h"
#include "model/screen.h"

// The current run's console io, screen model, counters and end hook.
void installConsoleIo(ConsoleIo io);
const ConsoleIo& installedConsoleIo();
ScreenModel& screenModel();
void setEndHook(EndHook hook);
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

// Why the terminal did not start, in the words standard error shows.
std::string terminalStartProblem(const TerminalStart& start);

// The exit status for an input that is no longer open.
int exitStatusFor(InputStatus input);
