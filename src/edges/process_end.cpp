#include "edges/process_end.h"

#include <cstdio>
#include <unistd.h>

#include "edges/sound.h"
#include "edges/terminal.h"

bool beginFinalReport(RunEnd& end)
{
    if (end.stage != RunEnd::Stage::running) return false;
    end.stage = RunEnd::Stage::reporting;
    return true;
}

void endProcess(RunEnd& e, MessageChannel& channel, Sound& sound, int status, const std::function<void()>& showLastFrame)
{
    if (e.stage == RunEnd::Stage::ending) {
        // A failure while the run ends: the file is written already, or
        // cannot be; end now rather than go round again.
        closeChannelQuietly(channel);
        std::fflush(nullptr);
        _exit(e.status);
    }
    e.stage = RunEnd::Stage::ending;
    e.status = status;
    closeChannelQuietly(channel);
    stopTones(sound);
    if (e.hook) {
        // A hook that returns to its own code may start another run.
        e.stage = RunEnd::Stage::running;
        e.hook(status);
        e.stage = RunEnd::Stage::ending;
    }
    if (showLastFrame) showLastFrame();
    restoreTerminal();
    if (!e.note.empty()) std::fprintf(stderr, "%s\n", e.note.c_str());
    std::fflush(nullptr);
    // No static destructors: a background thread must not hold up the end.
    _exit(status);
}
