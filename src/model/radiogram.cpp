#include "model/radiogram.h"

#include "model/text.h"

bool endsOrCancelsMessage(std::string_view line)
{
    const std::string_view start = line.substr(0, 3);
    return equalsIgnoringCase(start, "/EX") || equalsIgnoringCase(start, "/AB");
}

bool isLogOffLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const std::string_view word = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    return equalsIgnoringCase(word, "B") || equalsIgnoringCase(word, "BYE");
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
