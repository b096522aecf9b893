#include "check/text_rules.h"

#include <algorithm>

Word nextWord(std::string_view line, std::size_t from)
{
    const std::size_t start = line.find_first_not_of(' ', from);
    if (start == std::string_view::npos) return {line.size(), {}};
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    return {start, line.substr(start, end - start)};
}

void wordsInto(std::string_view line, std::vector<Word>& words)
{
    words.clear();
    for (Word word = nextWord(line); !word.text.empty(); word = nextWord(line, word.at + word.text.size()))
        words.push_back(word);
}

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    wordsInto(line, words);
    return words;
}

std::string_view trimmedRight(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : trimmedRight(text.substr(first));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (upper(text[i]) != upper(start[i])) return false;
    return true;
}

bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char ch : text)
        if (!isDigit(ch)) return false;
    return true;
}

std::optional<int> parseSmallNumber(std::string_view text)
{
    constexpr std::size_t maxDigits = 9;
    if (!allDigits(text) || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char ch : text) value = value * 10 + (ch - '0');
    return value;
}

std::string printable(std::string_view text, std::size_t limit)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(text.size(), limit));
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            continue;
        }
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    if (text.size() > limit) out += "...";
    return out;
}
