#include "output/unsaved_work.h"

#include "model/message_record.h"
#include "output/preamble.h"

bool hasUnsavedWork(const Workspace& ws)
{
    return ws.header != ws.saved.header || ws.text != ws.saved.text;
}

void markWorkSaved(Workspace& ws)
{
    ws.saved.header = ws.header;
    ws.saved.text = ws.text;
}

std::string unsavedRecordBytes(const Workspace& ws)
{
    std::string bytes;
    for (const std::string& line : buildMessageRecord(ws, buildPreamble(ws)).lines) bytes += line + "\r\n";
    return bytes;
}
