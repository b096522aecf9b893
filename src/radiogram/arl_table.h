// The ARL numbered radiogram texts: a number spelled in words after "ARL"
// in a text stands for a whole sentence, which the delivering station
// writes out. Some texts have blanks that the words after the number fill.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ArlText {
    int number = 0;
    std::string_view text;  // as delivered, each blank written "_____"
    int blanks = 0;         // how many fill-ins the text takes
};

// Every text of the list, in the order of their numbers (the list has gaps).
[[nodiscard]] std::span<const ArlText> arlTexts();
// The text of a number, or nullptr when the list has none.
[[nodiscard]] const ArlText* findArlText(int number);

// The value of one number word ("ONE" to "NINETEEN", "TWENTY" to "NINETY"),
// in any case; 0 when it is none.
[[nodiscard]] int numberWordValue(std::string_view word);
// 1 to 99 in words, as written after ARL: "FORTY SEVEN".
[[nodiscard]] std::string numberInWords(int n);
// "ARL FORTY SEVEN" and the text, the texts of a list lined up.
[[nodiscard]] std::string arlEntryLine(const ArlText& text);
// "FORTY SEVEN", "forty-seven" or "47": the number; nothing for other text.
[[nodiscard]] std::optional<int> parseArlNumber(std::string_view text);
