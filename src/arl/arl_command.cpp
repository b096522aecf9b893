#include "arl/arl_command.h"

#include <string>
#include <string_view>

#include "radiogram/arl_table.h"
#include "base/text.h"
#include "radiogram/text_rules.h"

namespace {

void printEntry(std::FILE* out, const ArlText& text)
{
    std::fprintf(out, "%s\n", arlEntryLine(text).c_str());
}

std::string upperText(std::string_view text)
{
    std::string upperCase(text);
    for (char& ch : upperCase) ch = upper(ch);
    return upperCase;
}

// True when the text holds every one of the words, in any case.
bool holdsWords(const ArlText& text, std::span<const char* const> words)
{
    const std::string haystack = upperText(text.text);
    for (const char* word : words)
        if (haystack.find(upperText(word)) == std::string::npos) return false;
    return true;
}

std::string joined(std::span<const char* const> operands)
{
    std::string text;
    for (const char* operand : operands) text += (text.empty() ? "" : " ") + std::string(operand);
    return text;
}

ExitStatus printNumber(int number, std::FILE* out, std::FILE* err)
{
    const ArlText* text = findArlText(number);
    if (text == nullptr) {
        std::fprintf(err, "tarvo: ARL %s is not in the ARL list\n", numberInWords(number).c_str());
        return ExitStatus::failure;
    }
    printEntry(out, *text);
    if (text->blanks > 0)
        std::fprintf(out, "%d fill-in%s: the words after the number, up to the next X, fill its blanks in order\n",
                     text->blanks, text->blanks == 1 ? "" : "s");
    return ExitStatus::success;
}

}  // namespace

ExitStatus runArlCommand(std::span<const char* const> operands, std::FILE* out, std::FILE* err)
{
    if (operands.empty()) {
        for (const ArlText& text : arlTexts()) printEntry(out, text);
        return ExitStatus::success;
    }
    if (const auto number = parseArlNumber(joined(operands))) return printNumber(*number, out, err);
    bool found = false;
    for (const ArlText& text : arlTexts()) {
        if (!holdsWords(text, operands)) continue;
        printEntry(out, text);
        found = true;
    }
    if (!found) std::fprintf(err, "tarvo: no ARL text holds %s\n", printable(joined(operands), 60).c_str());
    return found ? ExitStatus::success : ExitStatus::failure;
}
