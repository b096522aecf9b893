// The ends of a run. The fatal report and the break are written as plain
// output, which scrolls all 25 rows (unlike the screens' 24-row window),
// then wait for one key; every end writes and closes the message file,
// stops the tones and restores the terminal before the process exits.
#include "console/fatal.h"

#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "console/console.h"
#include "edges/file_channel.h"
#include "edges/sound.h"
#include "edges/terminal.h"

namespace {

constexpr std::string_view moduleName = "TARVO11 ";
constexpr std::string_view hitAnyKey = "Hit any key to return to system";
constexpr int pauseMilliseconds = 300;

EndHook endHook = nullptr;
bool ending = false;
int endingStatus = 0;
bool reporting = false;

void scrollAllRows(ScreenModel& m)
{
    for (int r = 1; r < screenRows; ++r) m.cells[r - 1] = m.cells[r];
    for (Cell& c : m.cells[screenRows - 1]) c = Cell{' ', m.attr};
}

void plainLineEnd(ScreenModel& m)
{
    if (m.row < screenRows)
        ++m.row;
    else
        scrollAllRows(m);
    m.col = 1;
}

// Every byte is shown as its glyph: the texts are the program's own.
void plainWrite(ScreenModel& m, std::string_view text)
{
    for (char ch : text) {
        if (m.col > screenCols) plainLineEnd(m);
        cellAt(m, m.row, m.col) = Cell{static_cast<uint8_t>(ch), m.attr};
        ++m.col;
    }
}

// A relative wait, so that a faked or stepped clock cannot stretch it.
void pauseBriefly()
{
    poll(nullptr, 0, pauseMilliseconds);
}

// The common tail of the fatal report and the break: the message file is
// closed and the tones stopped before the operator is asked for a key.
[[noreturn]] void waitForKeyAndEnd(int status)
{
    ScreenModel& m = screenModel();
    closeMessageFileQuietly();
    stopTones();
    plainWrite(m, hitAnyKey);
    presentScreen();
    pauseBriefly();
    discardTypeAhead();
    (void)waitKey();
    plainLineEnd(m);
    endProgram(status);
}

}  // namespace

void setEndHook(EndHook hook) { endHook = hook; }

std::string fatalAddress(std::source_location where)
{
    std::string_view file = where.file_name();
    if (std::size_t slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    uint32_t hash = 2166136261u;  // FNV-1a over the file's own name, not the build's path
    for (char ch : file) hash = (hash ^ static_cast<uint8_t>(ch)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF),
                  static_cast<unsigned>(where.line() & 0xFFFF));
    return text;
}

void endProgram(int status)
{
    if (ending) {
        // A failure while the run ends: the file is written already, or
        // cannot be; end now rather than go round again.
        closeMessageFileQuietly();
        std::fflush(nullptr);
        _exit(endingStatus);
    }
    ending = true;
    endingStatus = status;
    closeMessageFileQuietly();
    stopTones();
    if (endHook) {
        // A hook that returns to its own code may start another run.
        ending = false;
        reporting = false;
        endHook(status);
        ending = true;
    }
    presentScreen();
    restoreTerminal();
    std::fflush(nullptr);
    // No static destructors: a background thread must not hold up the end.
    _exit(status);
}

void fatalError(std::string_view message, std::source_location where)
{
    if (reporting || ending) endRunAbruptly(exitFatal);
    reporting = true;
    ScreenModel& m = screenModel();
    plainLineEnd(m);
    plainWrite(m, message);
    plainWrite(m, " in ");
    plainWrite(m, "module ");
    plainWrite(m, moduleName);
    plainWrite(m, " at address ");
    plainWrite(m, fatalAddress(where));
    plainLineEnd(m);
    waitForKeyAndEnd(exitFatal);
}

void breakProgram()
{
    reporting = true;
    plainLineEnd(screenModel());
    waitForKeyAndEnd(exitBreak);
}

void endRunAbruptly(int status)
{
    closeMessageFileQuietly();
    endProgram(status);
}
