#include "edges/process_end.h"

#include <cstdio>
#include <unistd.h>

#include "edges/file_channel.h"
#include "edges/sound.h"
#include "edges/terminal.h"

namespace {

// Where the run is on its way out: the one record the ends consult.
enum class EndStage { running, reporting, ending };

struct EndState {
    EndHook hook = nullptr;
    EndStage stage = EndStage::running;
    int status = 0;  // of the end under way
};

EndState endState;

}  // namespace

void setEndHook(EndHook hook) { endState.hook = hook; }

void resetProcessEnd() { endState.stage = EndStage::running; }

bool beginFinalReport()
{
    if (endState.stage != EndStage::running) return false;
    endState.stage = EndStage::reporting;
    return true;
}

void endProcess(int status, void (*showLastFrame)())
{
    EndState& e = endState;
    if (e.stage == EndStage::ending) {
        // A failure while the run ends: the file is written already, or
        // cannot be; end now rather than go round again.
        closeChannelQuietly();
        std::fflush(nullptr);
        _exit(e.status);
    }
    e.stage = EndStage::ending;
    e.status = status;
    closeChannelQuietly();
    stopTones();
    if (e.hook) {
        // A hook that returns to its own code may start another run.
        e.stage = EndStage::running;
        e.hook(status);
        e.stage = EndStage::ending;
    }
    if (showLastFrame) showLastFrame();
    restoreTerminal();
    std::fflush(nullptr);
    // No static destructors: a background thread must not hold up the end.
    _exit(status);
}
