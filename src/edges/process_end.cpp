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

void decideEnd(RunEnd& end, ExitStatus status)
{
    if (endDecided(end)) return;
    end.stage = RunEnd::Stage::decided;
    end.status = status;
}

bool endDecided(const RunEnd& end)
{
    return end.stage == RunEnd::Stage::decided;
}

void endProcess(RunEnd& e, MessageChannel& channel, Sound& sound, ExitStatus status,
                const std::function<void()>& showLastFrame)
{
    decideEnd(e, status);
    status = e.status;
    closeChannelQuietly(channel);
    stopTones(sound);
    if (showLastFrame) showLastFrame();
    restoreTerminal();
    if (!e.note.empty()) std::fprintf(stderr, "%s\n", e.note.c_str());
    std::fflush(nullptr);
    // No static destructors: a background thread must not hold up the end.
    _exit(exitCode(status));
}
