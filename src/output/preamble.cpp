#include "output/preamble.h"

#include <array>

#include "console/console.h"
#include "radiogram/message_format.h"
#include "radiogram/radiogram.h"
#include "radiogram/radiogram_rules.h"
#include "radiogram/text_rules.h"

int countCheck(const Workspace& ws)
{
    int count = 0;
    for (int n = 1; n <= textLineCount; ++n) count += countGroups(ws.text[n]);
    return count;
}

std::string precedenceText(const Workspace& ws)
{
    // EMERGENCY is never abbreviated in NTS traffic, nor in a drill's
    // "TEST E".
    const std::string& precedence = ws.header[msgPriority];
    const std::size_t e = precedence.size() >= 2 ? precedence.size() - 2 : 0;
    const bool abbreviated = precedence.size() >= 2 && upper(precedence[e]) == 'E' && precedence.back() == ' ' &&
                             (e == 0 || precedence[e - 1] == ' ');
    if (!abbreviated) return precedence;
    return precedence.substr(0, e) + "EMERGENCY ";
}

bool textHoldsArl(const Workspace& ws)
{
    return holdsArlText(std::span<const std::string>(ws.text).subspan(1));
}

std::optional<std::string> arlNote(const Workspace& ws)
{
    if (ws.profile.arlPrefix.empty() && textHoldsArl(ws)) return std::string("ARL text: ARL put in the check");
    return std::nullopt;
}

std::string buildPreamble(const Workspace& ws, std::timespec now)
{
    const std::string date = dateText(now);  // mm-dd-yyyy
    const std::string time = timeText(now);  // hh:mm:ss
    const std::string preambleDate = date.substr(8, 2) + date.substr(0, 2) + date.substr(3, 2);
    const std::string preambleTime = time.substr(0, 2) + time.substr(3, 2);
    // Each field brings its own blank: the form's and the setup's values
    // end in one, the figures get theirs here; time and date are one word.
    std::array<std::string, preambleFieldCount> fields;
    fields[preambleNumber] = numberText(ws.profile.messageNumber).substr(1) + " ";
    fields[preamblePrecedence] = precedenceText(ws);
    fields[preambleHandling] = ws.header[handlingInst];
    fields[preambleStation] = ws.profile.callSign;
    fields[preambleCheck] = (textHoldsArl(ws) ? "ARL" : "") + numberText(static_cast<float>(countCheck(ws))) + " ";
    fields[preamblePlace] = ws.profile.placeOfOrigin;
    fields[preambleTimeFiled] = preambleTime + "z/";
    fields[preambleDateFiled] = preambleDate;
    std::string line;
    for (const std::string& field : fields) line += field;
    return line;
}

std::string buildPreamble(Run& run, const Workspace& ws)
{
    return buildPreamble(ws, clockNow(run));
}
