// Small rules over texts that more than one layer uses.
#pragma once

#include <string_view>

// True when both texts hold the same letters, upper or lower case alike.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
