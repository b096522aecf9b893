// The ends of a run. The fatal report and the break are written as plain
// output, which scrolls all 25 rows (unlike the screens' 24-row window),
// then wait for one key and decide the end. The screens then return to
// main, whose endProgram writes and closes the message file, stops the
// tones and restores the terminal before the process exits.
#include "console/fatal.h"

#include <cstdint>
#include <cstdio>
#include <poll.h>

#include "console/console_state.h"
#include "console/recovery.h"
#include "edges/file_channel.h"
#include "edges/sound.h"

namespace {

constexpr std::string_view moduleName = "TARVO11 ";
constexpr std::string_view hitAnyKey = "Hit any key to return to system";
constexpr int pauseMilliseconds = 300;

// A relative wait, so that a faked or stepped clock cannot stretch it.
void pauseBriefly()
{
    poll(nullptr, 0, pauseMilliseconds);
}

// The common tail of the fatal report and the break: the message file is
// closed and the tones stopped before the operator is asked for a key;
// then the end is decided and the screens return to main.
void waitForKeyAndEnd(Run& run, ExitStatus status)
{
    ScreenModel& m = screenModel(run);
    closeChannelQuietly(run.channel);
    stopTones(run.sound);
    writePlainGlyphs(m, hitAnyKey);
    presentScreen(run);
    pauseBriefly();
    if (InputStatus input = dropTypeAhead(run); input != inputOpen) return endForLostInput(run, input);
    if (KeyRead read = nextKey(run, true); !read.key) {
        if (read.input != inputOpen) endForLostInput(run, read.input);
        return;
    }
    plainLineEnd(m);
    // A failure or a break may end the run with a message typed but not
    // saved: it goes to the recovery file, as it does when leaving through
    // the menu.
    saveUnsavedWork(run);
    endRun(run, status);
}

}  // namespace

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

void endProgram(Run& run, ExitStatus status)
{
    if (runEnding(run)) run.model = run.lastFrame;
    endProcess(run.end, run.channel, run.sound, status, [&run] { run.io.present(run.model); });
}

void endForLostInput(Run& run, InputStatus input)
{
    saveUnsavedWork(run);
    endRun(run, exitStatusFor(input));
}

void fatalError(Run& run, std::string_view message, std::source_location where)
{
    // A failure while a report or the end is under way ends the run at once.
    if (!beginFinalReport(run.end)) return endRun(run, ExitStatus::failure);
    ScreenModel& m = screenModel(run);
    plainLineEnd(m);
    writePlainGlyphs(m, message);
    writePlainGlyphs(m, " in ");
    writePlainGlyphs(m, "module ");
    writePlainGlyphs(m, moduleName);
    writePlainGlyphs(m, " at address ");
    writePlainGlyphs(m, fatalAddress(where));
    plainLineEnd(m);
    waitForKeyAndEnd(run, ExitStatus::failure);
}

void breakProgram(Run& run)
{
    (void)beginFinalReport(run.end);
    plainLineEnd(screenModel(run));
    waitForKeyAndEnd(run, ExitStatus::interrupted);
}
