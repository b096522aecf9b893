#include "model/radiogram.h"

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
