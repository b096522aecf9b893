// Tests of the number, date and time texts and the rounding rule.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "radiogram/number_text.h"

namespace {

TEST(NumberText, DisplayForms)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, " 0"},          {-0.0f, " 0"},           {5, " 5"},
        {-3, "-3"},            {0.5f, " .5"},           {0.05f, " .05"},
        {-0.25f, "-.25"},      {0.01f, " .01"},         {1000, " 1000"},
        {123.456f, " 123.456"}, {1.0f / 3, " .3333333"}, {9999999, " 9999999"},
        {10000000, " 1E+07"},  {1e-7f, " .0000001"},    {1.5e-7f, " 1.5E-07"},
        {12345678, " 1.234568E+07"}, {0.001234567f, " 1.234567E-03"},
        {16777216, " 1.677722E+07"}, {1234568.5f, " 1234569"},   {12.5f, " 12.5"},
        {-1e30f, "-1E+30"},
        // No number the program keeps is infinite or not a number; the
        // text only has to come out whole.
        {std::numeric_limits<float>::infinity(), " INF"}, {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), " NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(Clock, DateAndTimeAreUtcAndRoundedToTheSecond)
{
    std::timespec t{};
    t.tv_sec = 700535141;  // 1992-03-14 01:05:41 UTC
    EXPECT_EQ(dateText(t), "03-14-1992");
    EXPECT_EQ(timeText(t), "01:05:41");
    t.tv_nsec = 500000000;
    EXPECT_EQ(timeText(t), "01:05:42");

    t.tv_sec = 946684799;  // 1999-12-31 23:59:59 UTC
    t.tv_nsec = 600000000;
    EXPECT_EQ(timeText(t), "24:00:00");
    EXPECT_EQ(dateText(t), "12-31-1999");
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(roundHalfEven(1.5), 2);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(35.5), 36);
    EXPECT_EQ(roundHalfEven(34.5), 34);
    EXPECT_EQ(roundHalfEven(1.4), 1);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(-3.5), -4);
    EXPECT_EQ(roundHalfEven(-0.6), -1);
    EXPECT_EQ(roundHalfEven(0.49999999999999994), 0);  // adding a half first would give 1
    struct Case {
        double value, rounded;
    } large[] = {{4503599627370495.5, 4503599627370496.0}, {4503599627370497.0, 4503599627370497.0},
                 {-4503599627370497.0, -4503599627370497.0}, {1e300, 1e300}};
    for (const Case& c : large) EXPECT_EQ(roundToEven(c.value), c.rounded) << c.value;
}

}  // namespace
