// Small text helpers of the message file reader and its rules: words of a
// line, case-blind comparison, trimming, figures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Word {
    std::size_t at = 0;  // position in the line
    std::string_view text;
};

// The first run of characters other than the blank at or after `from`;
// its text is empty when there is none.
[[nodiscard]] Word nextWord(std::string_view line, std::size_t from = 0);
// All of them, in order.
[[nodiscard]] std::vector<Word> wordsOf(std::string_view line);
// All of them into `words`, which keeps its room from one call to the next.
void wordsInto(std::string_view line, std::vector<Word>& words);

[[nodiscard]] std::string_view trimmed(std::string_view text);
[[nodiscard]] std::string_view trimmedRight(std::string_view text);
[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b);
[[nodiscard]] bool startsWithIgnoringCase(std::string_view text, std::string_view start);

[[nodiscard]] constexpr bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
[[nodiscard]] constexpr bool isUpper(char ch) { return ch >= 'A' && ch <= 'Z'; }
[[nodiscard]] constexpr bool isLower(char ch) { return ch >= 'a' && ch <= 'z'; }
[[nodiscard]] constexpr bool isLetter(char ch) { return isUpper(ch) || isLower(ch); }
[[nodiscard]] constexpr char upper(char ch) { return isLower(ch) ? static_cast<char>(ch - 'a' + 'A') : ch; }

// True for a non-empty text of figures only.
[[nodiscard]] bool allDigits(std::string_view text);
// The value of a text of figures, when it is one and not absurdly long.
[[nodiscard]] std::optional<int> parseSmallNumber(std::string_view text);

// `text` with every byte outside printable ASCII written as \xNN and
// anything past `limit` bytes left out ("..."), so that no byte of a file
// or a file name reaches the terminal as a control sequence.
[[nodiscard]] std::string printable(std::string_view text, std::size_t limit = std::string_view::npos);
