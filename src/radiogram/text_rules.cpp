#include "radiogram/text_rules.h"

void wordsInto(std::string_view line, std::vector<Word>& words)
{
    words.clear();
    forEachWord(line, [&words](Word word) { words.push_back(word); });
}

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    wordsInto(line, words);
    return words;
}

std::optional<int> parseSmallNumber(std::string_view text)
{
    constexpr std::size_t maxDigits = 9;
    if (!allDigits(text) || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char ch : text) value = value * 10 + (ch - '0');
    return value;
}
