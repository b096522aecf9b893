#include "console/recovery.h"

#include <cstring>

#include "edges/file_channel.h"
#include "edges/process_end.h"

namespace {

UnsavedWorkSource unsavedWorkSource = nullptr;
bool attempted = false;  // one recovery file a run, whichever end comes first

}  // namespace

void setUnsavedWorkSource(UnsavedWorkSource source)
{
    unsavedWorkSource = source;
    attempted = false;
}

void saveUnsavedWork()
{
    if (!unsavedWorkSource || attempted) return;
    attempted = true;
    const std::string bytes = unsavedWorkSource();
    if (bytes.empty()) return;
    std::string name;
    if (int error = writeChannelRecovery(bytes, name))
        setExitNote(std::string("tarvo: the unsaved message could not be written to a recovery file: ") +
                    std::strerror(error));
    else
        setExitNote("tarvo: the unsaved message was written to " + name);
}
