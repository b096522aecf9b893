/*
 * Entered text converts unchanged, so it never has to be retried.
 */
#include "console/conversion.h"

std::optional<std::string> convertText(std::string_view line) { return std::string(line); }
NumberConversion convertNumber(std::string_view) { return {}; }
