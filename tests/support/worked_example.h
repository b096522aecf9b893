// The worked example of a saved message, as the header form and the editor
// leave it: the workspace and the clock it was saved by, and its text line.
#pragma once

#include <ctime>
#include <string>

#include "workspace/workspace.h"

// 1992-03-14 09:05:41 UTC
inline constexpr std::timespec workedExampleClock{700563941, 0};

// The workspace of the worked example: every entered field carries its
// trailing blank, handling and the return address were never entered.
inline Workspace workedExample()
{
    Workspace ws = makeWorkspace();
    ws.profile.callSign = "N0CALL ";
    ws.profile.messageNumber = 7;
    ws.profile.placeOfOrigin = "ANYTOWN OH ";
    ws.header[toElement] = "MARY SAMPLE ";
    ws.header[toAddress] = "12 ELM STREET ";
    ws.header[toCity] = "CENTERVILLE ";
    ws.header[toState] = "OH ";
    ws.header[toZip] = "45000 ";
    ws.header[toPhone] = "513 555 0100 ";
    ws.header[msgPriority] = "R ";
    ws.header[signature] = "BOB ";
    setTextLine(ws, 1, "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY");
    return ws;
}

inline const std::string workedExampleLine8 = "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY" + std::string(27, ' ');

// The text padded with blanks to a text line's 78 characters.
inline std::string padded(const std::string& text) { return text + std::string(78 - text.size(), ' '); }
