// The record-format rules the save, the check and the sender share.
#include <gtest/gtest.h>

#include <string_view>

#include "radiogram/radiogram.h"

TEST(RadiogramTest, LogOffLines)
{
    const struct {
        std::string_view line;
        bool logsOff;
    } rows[] = {
        {"B", true},      {"b", true},   {"BYE", true}, {" bye ", true}, {"B\t", true},
        {"", false},      {"  ", false}, {"BB", false}, {"B 1", false},  {"BYE NOW", false},
        {"K 12", false},
    };
    for (const auto& row : rows) EXPECT_EQ(isLogOffLine(row.line), row.logsOff) << '"' << row.line << '"';
}

TEST(RadiogramTest, LinesThatEndOrCancelAMessage)
{
    const struct {
        std::string_view line;
        bool ends;
    } rows[] = {
        {"/EX", true}, {"/ex 73", true}, {"/AB", true}, {"/abort", true},
        {" /EX", false}, {"/E", false},  {"EX", false}, {"", false},
    };
    for (const auto& row : rows) EXPECT_EQ(endsOrCancelsMessage(row.line), row.ends) << '"' << row.line << '"';
}
