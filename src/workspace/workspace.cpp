#include "workspace/workspace.h"

Workspace makeWorkspace()
{
    Workspace ws;
    for (int n = 1; n <= textLineCount; ++n)
        ws.text[n].assign(textLineLength, ' ');
    ws.header[toPhone] = phoneDefault;
    ws.saved = SavedWork{ws.header, ws.text};
    return ws;
}

void setTextLine(Workspace& ws, int n, std::string_view value)
{
    std::string line(value.substr(0, textLineLength));
    line.resize(textLineLength, ' ');
    ws.text[n] = std::move(line);
}


void clearRelayEntries(RelayState& relay)
{
    for (std::string& field : relay.fields) field.clear();
    relay.inboxId.clear();
}
