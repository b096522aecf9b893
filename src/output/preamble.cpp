#include "output/preamble.h"

#include "console/console.h"
#include "radiogram/radiogram.h"

int countCheck(const Workspace& ws)
{
    int count = 0;
    for (int n = 1; n <= textLineCount; ++n) count += countGroups(ws.text[n]);
    return count;
}

std::string precedenceText(const Workspace& ws)
{
    // EMERGENCY is never abbreviated in NTS traffic.
    const std::string& precedence = ws.header[msgPriority];
    if (precedence == "E " || precedence == "e ") return "EMERGENCY ";
    return precedence;
}

std::string buildPreamble(const Workspace& ws, std::timespec now)
{
    const std::string date = dateText(now);  // mm-dd-yyyy
    const std::string time = timeText(now);  // hh:mm:ss
    const std::string preambleDate = date.substr(8, 2) + date.substr(0, 2) + date.substr(3, 2);
    const std::string preambleTime = time.substr(0, 2) + time.substr(3, 2);
    const std::string checkText = numberText(static_cast<float>(countCheck(ws))) + " ";
    const std::string messageNumberText = numberText(ws.profile.messageNumber).substr(1) + " ";
    return messageNumberText + precedenceText(ws) + ws.header[handlingInst] + ws.profile.callSign +
           ws.profile.arlPrefix + checkText + ws.profile.placeOfOrigin + preambleTime + "z/" + preambleDate;
}

std::string buildPreamble(Run& run, const Workspace& ws)
{
    return buildPreamble(ws, clockNow(run));
}
