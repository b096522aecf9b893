#include "console/console_state.h"

#include <deque>

#include "edges/file_channel.h"
#include "edges/process_end.h"
#include "edges/sound.h"
#include "edges/terminal.h"

namespace {

// Until a terminal or a test installs its own, the console has no keys.
ConsoleIo defaultIo()
{
    return ConsoleIo{
        [](std::deque<Key>&, bool) { return inputGone; },
        [](ScreenModel&) {},
        [] {},
        systemClock,
    };
}

struct ConsoleState {
    ScreenModel model;
    std::deque<Key> keys;
    ConsoleIo io = defaultIo();
    ConsoleStats stats;
};

ConsoleState& console()
{
    static ConsoleState state;
    return state;
}

// Fetches what has arrived; with `wait`, blocks until something does.
[[nodiscard]] InputStatus fetchKeys(bool wait)
{
    ConsoleState& c = console();
    if (wait) c.io.present(c.model);
    return c.io.readKeys(c.keys, wait);
}

}  // namespace

void installConsoleIo(ConsoleIo io)
{
    console().io = std::move(io);
}

const ConsoleIo& installedConsoleIo() { return console().io; }

void resetRun()
{
    ConsoleState& c = console();
    c.model = makeScreenModel();
    c.keys.clear();
    c.stats = {};
    resetProcessEnd();
    closeChannelQuietly();
    recordedTones().clear();
}

ScreenModel& screenModel() { return console().model; }
ConsoleStats& consoleStats() { return console().stats; }

void presentScreen()
{
    ConsoleState& c = console();
    c.io.present(c.model);
}

void ringTerminalBell()
{
    ConsoleState& c = console();
    c.io.present(c.model);
    c.io.bell();
}

std::timespec clockNow() { return console().io.now(); }

KeyRead nextKey(bool wait)
{
    ConsoleState& c = console();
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
    ConsoleState& c = console();
    while (c.keys.empty())
        if (InputStatus input = fetchKeys(true); input != inputOpen) return input;
    return inputOpen;
}

InputStatus dropTypeAhead()
{
    InputStatus input = fetchKeys(false);
    console().keys.clear();
    return input;
}

int exitStatusFor(InputStatus input)
{
    return input.state == InputStatus::signalled ? exitForSignal(input.signal) : exitFatal;
}
