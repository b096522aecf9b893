/*
 * Splits a line into words, reads short decimal numbers and turns text into printable ASCII.
 */
#include "check/text_rules.h"

#include <algorithm>

void wordsInto(std::string_view line, std::vector<Word>& words)
{
    words.clear();
    // Each search resumes just past the word before; an empty word means the line has no more.
    for (Word word = nextWord(line); !word.text.empty(); word = nextWord(line, word.at + word.text.size()))
        words.push_back(word);
}

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    wordsInto(line, words);
    return words;
}

std::optional<int> parseSmallNumber(std::string_view text)
{
    // Nine digits reach at most 999999999, which a 32-bit int holds; ten could overflow it.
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
    // `limit` counts input bytes, not output: byte 0x1B becomes the four characters \x1B.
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
