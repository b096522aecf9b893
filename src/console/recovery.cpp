#include "console/recovery.h"

#include <utility>

#include "edges/file_channel.h"

void setUnsavedWorkSource(Run& run, UnsavedWorkSource source)
{
    run.unsavedWork = std::move(source);
    run.recoveryTried = false;
}

void saveUnsavedWork(Run& run)
{
    if (!run.unsavedWork || run.recoveryTried) return;
    run.recoveryTried = true;
    const std::string bytes = run.unsavedWork();
    if (bytes.empty()) return;
    std::string name;
    if (Result written = writeChannelRecovery(run.channel, bytes, name); !written.ok())
        run.end.note = std::string("tarvo: the unsaved message could not be written to a recovery file: ") +
                       written.reason();
    else
        run.end.note = "tarvo: the unsaved message was written to " + name;
}
