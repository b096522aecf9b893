#include "output/unsaved_work.h"

#include "radiogram/message_format.h"
#include "output/shown_message.h"
#include "relay/relay_rules.h"

bool hasUnsavedWork(const Workspace& ws)
{
    // A save empties the relay entries, so any left are unsaved.
    return ws.header != ws.saved.header || ws.text != ws.saved.text || hasRelayEntries(ws.relay);
}

void markWorkSaved(Workspace& ws)
{
    ws.saved.header = ws.header;
    ws.saved.text = ws.text;
}

std::string unsavedRecordBytes(Run& run, const Workspace& ws)
{
    std::string bytes;
    for (const std::string& line : buildShownMessage(run, ws).record.lines) bytes += fileLine(line);
    return bytes;
}
