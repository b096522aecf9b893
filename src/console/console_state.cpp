#include "console/console_state.h"

#include <cstring>
#include <deque>

#include "edges/process_end.h"
#include "edges/terminal.h"

namespace {

Run* activeRun = nullptr;

// Fetches what has arrived; with `wait`, blocks until something does.
[[nodiscard]] InputStatus fetchKeys(bool wait)
{
    Run& c = currentRun();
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

Run& currentRun()
{
    if (activeRun) return *activeRun;
    // Never destroyed: an end may come from a thread or an exit handler.
    static Run* idle = new Run;
    return *idle;
}

RunScope::RunScope(Run& run) : outer(activeRun) { activeRun = &run; }
RunScope::~RunScope() { activeRun = outer; }

void installConsoleIo(ConsoleIo io)
{
    currentRun().io = std::move(io);
}

const ConsoleIo& installedConsoleIo() { return currentRun().io; }

ScreenModel& screenModel() { return currentRun().model; }
ConsoleStats& consoleStats() { return currentRun().stats; }
void setEndHook(EndHook hook) { currentRun().end.hook = hook; }

void presentScreen()
{
    Run& c = currentRun();
    c.io.present(c.model);
}

void ringTerminalBell()
{
    Run& c = currentRun();
    c.io.present(c.model);
    c.io.bell();
}

std::timespec clockNow() { return currentRun().io.now(); }

KeyRead nextKey(bool wait)
{
    Run& c = currentRun();
    if (c.keys.empty()) {
        do {
            if (InputStatus input = fetchKeys(wait); input != inputOpen) return {std::nullopt, input};
        } while (wait && c.keys.empty());
        if (c.keys.empty()) return {std::nullopt, inputOpen};
    }
    Key key = c.keys.front();
    c.keys.pop_front();
    return {key, inputOpen};
}

InputStatus waitForQueuedKey()
{
    Run& c = currentRun();
    while (c.keys.empty())
        if (InputStatus input = fetchKeys(true); input != inputOpen) return input;
    return inputOpen;
}

InputStatus dropTypeAhead()
{
    InputStatus input = fetchKeys(false);
    currentRun().keys.clear();
    return input;
}

std::string terminalStartProblem(const TerminalStart& start)
{
    const auto withError = [&start](const char* what) { return std::string(what) + ": " + std::strerror(start.failure.error); };
    switch (start.failedStep) {
    case TerminalStep::none: return {};
    case TerminalStep::alreadyStarted: return "the terminal is already in use";
    case TerminalStep::inputNoTerminal: return "standard input is not a terminal";
    case TerminalStep::outputNoTerminal: return "standard output is not a terminal";
    case TerminalStep::readSettings: return withError("cannot read the terminal settings");
    case TerminalStep::createPipe: return withError("cannot create a pipe");
    case TerminalStep::rawMode: return withError("cannot put the terminal into raw mode");
    }
    return {};
}

int exitStatusFor(InputStatus input)
{
    return input.state == InputStatus::signalled ? exitForSignal(input.signal) : exitFatal;
}
