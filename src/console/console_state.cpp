#include "console/console_state.h"

#include <deque>

#include "edges/process_end.h"
#include "edges/terminal.h"

namespace {

// Fetches what has arrived; with `wait`, blocks until something does.
[[nodiscard]] InputStatus fetchKeys(Run& c, bool wait)
{
    if (wait) c.io.present(c.model);
    return c.io.readKeys(c.keys, wait);
}

}  // namespace

ConsoleIo idleConsoleIo()
{
    return ConsoleIo{
        [](std::deque<Key>&, bool) { return inputGone; },
        [](ScreenModel&) {},
        [] {},
        systemClock,
    };
}

void installConsoleIo(Run& run, ConsoleIo io)
{
    run.io = std::move(io);
}

const ConsoleIo& installedConsoleIo(Run& run) { return run.io; }

ScreenModel& screenModel(Run& run) { return run.model; }
ConsoleStats& consoleStats(Run& run) { return run.stats; }

void endRun(Run& run, ExitStatus status)
{
    if (runEnding(run)) return;
    run.lastFrame = run.model;
    decideEnd(run.end, status);
}

bool runEnding(const Run& run) { return endDecided(run.end); }

void presentScreen(Run& run)
{
    if (!runEnding(run)) run.io.present(run.model);
}

void ringTerminalBell(Run& run)
{
    if (runEnding(run)) return;
    run.io.present(run.model);
    run.io.bell();
}

std::timespec clockNow(Run& run) { return run.io.now(); }

KeyRead nextKey(Run& run, bool wait)
{
    if (runEnding(run)) return {std::nullopt, inputOpen};
    if (run.keys.empty()) {
        do {
            if (InputStatus input = fetchKeys(run, wait); input != inputOpen) return {std::nullopt, input};
        } while (wait && run.keys.empty());
        if (run.keys.empty()) return {std::nullopt, inputOpen};
    }
    Key key = run.keys.front();
    run.keys.pop_front();
    return {key, inputOpen};
}

InputStatus waitForQueuedKey(Run& run)
{
    while (run.keys.empty() && !runEnding(run))
        if (InputStatus input = fetchKeys(run, true); input != inputOpen) return input;
    return inputOpen;
}

InputStatus dropTypeAhead(Run& run)
{
    InputStatus input = runEnding(run) ? inputOpen : fetchKeys(run, false);
    run.keys.clear();
    return input;
}

std::string terminalStartProblem(const TerminalStart& start)
{
    const auto withError = [&start](const char* what) { return failedTo(start.failure, what, "").describe(); };
    switch (start.failedStep) {
    case TerminalStep::none: return {};
    case TerminalStep::alreadyStarted: return "the terminal is already in use";
    case TerminalStep::inputNoTerminal: return "standard input is not a terminal";
    case TerminalStep::outputNoTerminal: return "standard output is not a terminal";
    case TerminalStep::readSettings: return withError("read the terminal settings");
    case TerminalStep::createPipe: return withError("create a pipe");
    case TerminalStep::rawMode: return withError("put the terminal into raw mode");
    }
    return {};
}

ExitStatus exitStatusFor(InputStatus input)
{
    return input.state == InputStatus::signalled ? exitForSignal(input.signal) : ExitStatus::failure;
}
