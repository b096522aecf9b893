// Texts for a wrong command line.
#include "model/usage_error.h"

namespace {

bool printableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

std::string shownArgument(std::string_view argument)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (printableAscii(byte)) {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += hex[byte >> 4];
        shown += hex[byte & 0xF];
    }
    return shown;
}

std::string unknownArgumentProblem(std::string_view argument)
{
    const char* kind = argument.starts_with('-') ? "unknown option '" : "unknown command '";
    return kind + shownArgument(argument) + "'";
}

std::string missingArgumentProblem(std::string_view option)
{
    return "option '" + shownArgument(option) + "' requires an argument";
}

std::string usageErrorText(std::string_view problem)
{
    return "tarvo: " + std::string(problem) + "\nTry 'tarvo --help' for more information.\n";
}
