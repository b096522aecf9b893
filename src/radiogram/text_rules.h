// Small text helpers of the message file reader and its rules: words of a
// line, case-blind prefixes, trimming, figures. The case-blind comparison
// and the blank test are the program's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"  // equalsIgnoringCase, isBlank

struct Word {
    std::size_t at = 0;  // position in the line
    std::string_view text;
};

[[nodiscard]] constexpr bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
[[nodiscard]] constexpr bool isUpper(char ch) { return ch >= 'A' && ch <= 'Z'; }
[[nodiscard]] constexpr bool isLower(char ch) { return ch >= 'a' && ch <= 'z'; }
[[nodiscard]] constexpr bool isLetter(char ch) { return isUpper(ch) || isLower(ch); }
[[nodiscard]] constexpr char upper(char ch) { return isLower(ch) ? static_cast<char>(ch - 'a' + 'A') : ch; }
[[nodiscard]] constexpr char lower(char ch) { return isUpper(ch) ? static_cast<char>(ch - 'A' + 'a') : ch; }

// `text` with its ASCII letters in one case.
[[nodiscard]] inline std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) ch = upper(ch);
    return out;
}
[[nodiscard]] inline std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) ch = lower(ch);
    return out;
}

// These run over every line of a file, so they are small enough to inline.

// The first run of characters other than the blank at or after `from`;
// its text is empty when there is none.
[[nodiscard]] inline Word nextWord(std::string_view line, std::size_t from = 0)
{
    const std::size_t size = line.size();
    std::size_t start = from;
    while (start < size && line[start] == ' ') ++start;
    if (start >= size) return {size, {}};
    std::size_t end = start + 1;
    while (end < size && line[end] != ' ') ++end;
    return {start, line.substr(start, end - start)};
}

// All of them, in order.
[[nodiscard]] std::vector<Word> wordsOf(std::string_view line);
// All of them into `words`, which keeps its room from one call to the next.
void wordsInto(std::string_view line, std::vector<Word>& words);

// Eight blanks at a time first: the program pads its text lines with them.
[[nodiscard]] inline std::string_view trimmedRight(std::string_view text)
{
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    std::size_t end = text.size();
    for (std::uint64_t eight = 0; end >= 8; end -= 8) {
        std::memcpy(&eight, text.data() + end - 8, 8);
        if (eight != blanks) break;
    }
    while (end > 0 && text[end - 1] == ' ') --end;
    return end == 0 ? std::string_view{} : text.substr(0, end);
}

[[nodiscard]] inline std::string_view trimmed(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    return first == text.size() ? std::string_view{} : trimmedRight(text.substr(first));
}

[[nodiscard]] inline bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (upper(text[i]) != upper(start[i])) return false;
    return true;
}

// True for a non-empty text of figures only.
[[nodiscard]] inline bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char ch : text)
        if (!isDigit(ch)) return false;
    return true;
}
// The value of a text of figures, when it is one and not absurdly long.
[[nodiscard]] std::optional<int> parseSmallNumber(std::string_view text);
