#include <gtest/gtest.h>

#include <cmath>

#include "console_fixture.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

class ScreenTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    void SetUp() override { clearScreen(); }
    static int row() { return screenModel().row; }
    static int col() { return screenModel().col; }
};

TEST_F(ScreenTest, TextEndingInColumn80LeavesTheCursorPending)
{
    moveCursor(3, 71);
    writeText("0123456789");
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), pendingCol);
    writeLine("");
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);

    moveCursor(5, 71);
    writeText("0123456789");
    writeText("X");
    EXPECT_EQ(ScriptedConsole::cells(6, 1, 1), "X");
    EXPECT_EQ(col(), 2);
}

TEST_F(ScreenTest, RoomRuleStartsALongerTextOnTheNextRow)
{
    moveCursor(2, 72);
    writeText("ABCDEFGHIJ");
    EXPECT_EQ(ScriptedConsole::cells(3, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(ScriptedConsole::row(2), blanks(80));

    moveCursor(7, 1);
    writeText(std::string(100, 'z'));  // from column 1 it is never moved
    EXPECT_EQ(ScriptedConsole::row(7), std::string(80, 'z'));
    EXPECT_EQ(ScriptedConsole::cells(8, 1, 21), std::string(20, 'z') + " ");
}

TEST_F(ScreenTest, NoticeTextsOfTheTitleScreenLandOnFiveRows)
{
    moveCursor(18, 1);
    for (int length : {70, 73, 71, 70, 39}) writeText(" " + std::string(length - 1, 'n'));
    for (int r = 18; r <= 22; ++r) EXPECT_EQ(ScriptedConsole::cells(r, 1, 2), " n") << r;
    EXPECT_EQ(ScriptedConsole::cells(22, 39, 40), "n ");
}

TEST_F(ScreenTest, TwentyFourFullRowsFillTheWindowWithoutScrolling)
{
    for (int r = 1; r <= 24; ++r) writeText(std::string(80, static_cast<char>('A' + r - 1)));
    EXPECT_EQ(ScriptedConsole::row(1), std::string(80, 'A'));
    EXPECT_EQ(ScriptedConsole::row(24), std::string(80, 'X'));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), pendingCol);

    writeText("y");  // one more character scrolls rows 1..24
    EXPECT_EQ(ScriptedConsole::row(1), std::string(80, 'B'));
    EXPECT_EQ(ScriptedConsole::row(24), "y" + blanks(79));
}

TEST_F(ScreenTest, LineEndOnRow25ScrollsTheWindowOnly)
{
    moveCursor(1, 1);
    writeText("top");
    moveCursor(25, 1);
    writeLine("bottom");
    EXPECT_EQ(ScriptedConsole::cells(25, 1, 6), "bottom");
    EXPECT_EQ(ScriptedConsole::row(1), blanks(80));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, BellLineAtThePendingPositionMovesTwoRows)
{
    moveCursor(4, 80);
    writeText("x");
    writeLine("\a");
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(consoleStats().bells, 1);
    EXPECT_EQ(ScriptedConsole::row(5), blanks(80));
}

TEST_F(ScreenTest, ControlCodesWithEffects)
{
    moveCursor(3, 4);
    writeText("\t");  // blanks up to column 9
    EXPECT_EQ(col(), 9);
    writeText("\t");  // at least one blank
    EXPECT_EQ(col(), 17);
    moveCursor(3, 80);
    writeText("\x1c");  // right from column 80: next row
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);
    writeText("\x1d");  // left from column 1: column 80 of the row above
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), 80);
    moveCursor(24, 80);
    writeText("\x1c");  // row 24 keeps the cursor
    writeText("\x1f");
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 80);
    moveCursor(1, 5);
    writeText("\x1e");
    EXPECT_EQ(row(), 1);
    writeText("\x01\x1a");  // glyph codes are stored
    EXPECT_EQ(ScriptedConsole::cells(1, 5, 6), "\x01\x1a");
    writeText("\v");
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, ClearScreenUsesTheCurrentColours)
{
    setColors(0, 7);
    clearScreen();
    EXPECT_EQ(cellAt(screenModel(), 1, 1).attr, 0x70);
    EXPECT_EQ(cellAt(screenModel(), 25, 80).attr, 0x70);
    setColors(23, 1);
    EXPECT_EQ(screenModel().attr, 0x80 | 0x10 | 7);
}

TEST_F(ScreenTest, LegendOnRow25WhileSwitchedOn)
{
    screenModel().legendOn = true;
    clearScreen();
    std::string row25 = ScriptedConsole::row(25);
    for (int key = 1; key <= 9; ++key) EXPECT_EQ(row25[(key - 1) * 8], '0' + key);
    EXPECT_EQ(row25.substr(72, 3), "10 ");
    EXPECT_EQ(row25[1], ' ');
}

TEST(ScreenDeathTest, IllegalCallsEndTheRun)
{
    EXPECT_EXIT(
        {
            ScriptedConsole con;
            moveCursor(26, 1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            ScriptedConsole con;
            setColors(32, 0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            ScriptedConsole con;
            playTone(36, 1);
        },
        ::testing::ExitedWithCode(1), "");
}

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
