#include "radiogram/radiogram.h"

#include "radiogram/message_format.h"
#include "base/text.h"

bool endsOrCancelsMessage(std::string_view line)
{
    const std::string_view start = line.substr(0, 3);
    return equalsIgnoringCase(start, messageEndLine) || equalsIgnoringCase(start, messageCancelLine);
}

bool isLogOffLine(std::string_view line)
{
    const std::string_view word = trimmedBlanksAndTabs(line);
    for (std::string_view logOff : logOffWords)
        if (equalsIgnoringCase(word, logOff)) return true;
    return false;
}

int countGroups(std::string_view line)
{
    int groups = 0;
    bool inGroup = false;
    for (char ch : line) {
        const bool blank = ch == ' ';
        if (!blank && !inGroup) ++groups;
        inGroup = !blank;
    }
    return groups;
}
