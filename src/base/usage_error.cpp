// Texts for a wrong command line.
#include "base/usage_error.h"

#include "base/text.h"

std::string unknownArgumentProblem(std::string_view argument)
{
    const char* kind = argument.starts_with('-') ? "unknown option '" : "unknown command '";
    return kind + printable(argument) + "'";
}

std::string missingArgumentProblem(std::string_view option)
{
    return "option '" + printable(option) + "' requires an argument";
}

std::string usageErrorText(std::string_view problem)
{
    return "tarvo: " + std::string(problem) + "\nTry 'tarvo --help' for more information.\n";
}
