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

