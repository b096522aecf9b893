#include "workspace/workspace.h"

Workspace makeWorkspace()
{
    Workspace ws;
    for (int n = 1; n <= textLineCount; ++n)
        ws.text[n].assign(textLineLength, ' ');
    ws.header[toPhone] = phoneDefault;
    return ws;
}

void setTextLine(Workspace& ws, int n, std::string_view value)
{
    std::string line(value.substr(0, textLineLength));
    line.resize(textLineLength, ' ');
    ws.text[n] = std::move(line);
}

bool isBlank(std::string_view s)
{
    return s.find_first_not_of(' ') == std::string_view::npos;
}
