// The answer to a wrong command line, in the form GNU tools give: the
// program's name and what was wrong on one line, then a hint to the help.
#pragma once

#include <string>
#include <string_view>

// "unknown option '--bogus'" for an argument starting with '-', otherwise
// "unknown command 'bogus'".
std::string unknownArgumentProblem(std::string_view argument);

// "option '--bbs' requires an argument".
std::string missingArgumentProblem(std::string_view option);

// "tarvo: PROBLEM" and "Try 'tarvo --help' for more information.", each
// ended by a line feed.
std::string usageErrorText(std::string_view problem);
