// The ARL list against a few numbers known from the printed list, and the
// number words it is read by.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "radiogram/arl_table.h"

namespace {

TEST(ArlTable, KnowsTheTextsAndTheirFillInsAndItsGaps)
{
    struct Known {
        const char* words;
        int blanks;  // -1: no such text
    };
    const Known known[] = {
        {"FORTY SEVEN", 4}, {"SIXTY SEVEN", 2}, {"SIXTY FOUR", 1}, {"FIFTY", 0}, {"ONE", 0},
        {"NINETY NINE", -1}, {"THIRTY", -1}, {"FORTY EIGHT", -1},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(k.words);
        const auto number = parseArlNumber(k.words);
        ASSERT_TRUE(number);
        const ArlText* text = findArlText(*number);
        if (k.blanks < 0) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->blanks, k.blanks);
    }
    // Each text's blanks are what it shows as blanks, and the numbers rise.
    int before = 0;
    for (const ArlText& text : arlTexts()) {
        std::size_t shown = 0;
        for (std::size_t at = text.text.find("_____"); at != std::string_view::npos; at = text.text.find("_____", at + 5)) ++shown;
        EXPECT_EQ(static_cast<int>(shown), text.blanks) << text.number;
        EXPECT_GT(text.number, before);
        before = text.number;
    }
}

TEST(ArlTable, ReadsNumbersInWordsOrFigures)
{
    const std::pair<const char*, int> cases[] = {
        {"FORTY SEVEN", 47}, {"forty-seven", 47}, {"SIXTY", 60}, {"NINETEEN", 19}, {"50", 50},
        {"FORTY TWELVE", 0}, {"SEVEN FORTY", 0}, {"HELLO", 0}, {"0", 0}, {"100", 0}, {"", 0},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(parseArlNumber(text).value_or(0), number) << text;
    EXPECT_EQ(numberInWords(47), "FORTY SEVEN");
    EXPECT_EQ(numberInWords(60), "SIXTY");
}

}  // namespace
