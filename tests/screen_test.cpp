#include <gtest/gtest.h>

#include <cmath>

#include "support/current_run.h"
#include "console_fixture.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

class ScreenTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    void SetUp() override { clearScreen(currentRun()); }
    static int row() { return screenModel(currentRun()).row; }
    static int col() { return screenModel(currentRun()).col; }
};

TEST_F(ScreenTest, TextEndingInColumn80LeavesTheCursorPending)
{
    moveCursor(currentRun(), 3, 71);
    writeText(currentRun(), "0123456789");
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), pendingCol);
    writeLine(currentRun(), "");
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);

    moveCursor(currentRun(), 5, 71);
    writeText(currentRun(), "0123456789");
    writeText(currentRun(), "X");
    EXPECT_EQ(ScriptedConsole::cells(6, 1, 1), "X");
    EXPECT_EQ(col(), 2);
}

TEST_F(ScreenTest, RoomRuleStartsALongerTextOnTheNextRow)
{
    moveCursor(currentRun(), 2, 72);
    writeText(currentRun(), "ABCDEFGHIJ");
    EXPECT_EQ(ScriptedConsole::cells(3, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(ScriptedConsole::row(2), blanks(80));

    moveCursor(currentRun(), 7, 1);
    writeText(currentRun(), std::string(100, 'z'));  // from column 1 it is never moved
    EXPECT_EQ(ScriptedConsole::row(7), std::string(80, 'z'));
    EXPECT_EQ(ScriptedConsole::cells(8, 1, 21), std::string(20, 'z') + " ");
    EXPECT_TRUE(screenIs({
        "", "", "ABCDEFGHIJ", "", "", "", std::string(80, 'z'), std::string(20, 'z'),
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    }));
}

TEST_F(ScreenTest, NoticeTextsOfTheTitleScreenLandOnFiveRows)
{
    moveCursor(currentRun(), 18, 1);
    for (int length : {70, 73, 71, 70, 39}) writeText(currentRun(), " " + std::string(length - 1, 'n'));
    std::vector<std::string> rows(screenRows);
    rows[17] = " " + std::string(69, 'n');
    rows[18] = " " + std::string(72, 'n');
    rows[19] = " " + std::string(70, 'n');
    rows[20] = " " + std::string(69, 'n');
    rows[21] = " " + std::string(38, 'n');
    EXPECT_TRUE(screenIs(rows));
}

TEST_F(ScreenTest, TwentyFourFullRowsFillTheWindowWithoutScrolling)
{
    for (int r = 1; r <= 24; ++r) writeText(currentRun(), std::string(80, static_cast<char>('A' + r - 1)));
    EXPECT_EQ(ScriptedConsole::row(1), std::string(80, 'A'));
    EXPECT_EQ(ScriptedConsole::row(24), std::string(80, 'X'));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), pendingCol);

    writeText(currentRun(), "y");  // one more character scrolls rows 1..24
    EXPECT_EQ(ScriptedConsole::row(1), std::string(80, 'B'));
    EXPECT_EQ(ScriptedConsole::row(24), "y" + blanks(79));
}

TEST_F(ScreenTest, LineEndOnRow25ScrollsTheWindowOnly)
{
    moveCursor(currentRun(), 1, 1);
    writeText(currentRun(), "top");
    moveCursor(currentRun(), 25, 1);
    writeLine(currentRun(), "bottom");
    EXPECT_EQ(ScriptedConsole::cells(25, 1, 6), "bottom");
    EXPECT_EQ(ScriptedConsole::row(1), blanks(80));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, BellLineAtThePendingPositionMovesTwoRows)
{
    moveCursor(currentRun(), 4, 80);
    writeText(currentRun(), "x");
    writeLine(currentRun(), "\a");
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(consoleStats(currentRun()).bells, 1);
    EXPECT_EQ(ScriptedConsole::row(5), blanks(80));
}

TEST_F(ScreenTest, ControlCodesWithEffects)
{
    moveCursor(currentRun(), 3, 4);
    writeText(currentRun(), "\t");  // blanks up to column 9
    EXPECT_EQ(col(), 9);
    writeText(currentRun(), "\t");  // at least one blank
    EXPECT_EQ(col(), 17);
    moveCursor(currentRun(), 3, 80);
    writeText(currentRun(), "\x1c");  // right from column 80: next row
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);
    writeText(currentRun(), "\x1d");  // left from column 1: column 80 of the row above
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), 80);
    moveCursor(currentRun(), 24, 80);
    writeText(currentRun(), "\x1c");  // row 24 keeps the cursor
    writeText(currentRun(), "\x1f");
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 80);
    moveCursor(currentRun(), 1, 5);
    writeText(currentRun(), "\x1e");
    EXPECT_EQ(row(), 1);
    writeText(currentRun(), "\x01\x1a");  // glyph codes are stored
    EXPECT_EQ(ScriptedConsole::cells(1, 5, 6), "\x01\x1a");
    writeText(currentRun(), "\v");
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, ClearScreenUsesTheCurrentColours)
{
    setColors(currentRun(), 0, 7);
    clearScreen(currentRun());
    EXPECT_EQ(cellAt(screenModel(currentRun()), 1, 1).attr, 0x70);
    EXPECT_EQ(cellAt(screenModel(currentRun()), 25, 80).attr, 0x70);
    setColors(currentRun(), 23, 1);
    EXPECT_EQ(screenModel(currentRun()).attr, 0x80 | 0x10 | 7);
}

TEST_F(ScreenTest, LegendOnRow25WhileSwitchedOn)
{
    setLegend(screenModel(currentRun()), true);
    clearScreen(currentRun());
    EXPECT_TRUE(screenIs({
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        "1       2       3       4       5       6       7       8       9       10",
    }));
}

TEST(ScreenEndTest, IllegalCallsEndTheRun)
{
    const std::pair<const char*, void (*)(::Run&)> calls[] = {
        {"row 26", [](::Run& run) { moveCursor(run, 26, 1); }},
        {"colour 32", [](::Run& run) { setColors(run, 32, 0); }},
        {"tone of 36 Hz", [](::Run& run) { playTone(run, 36, 1); }},
    };
    for (const auto& [what, call] : calls) {
        ScriptedConsole con;
        con.closedAtScriptEnd = true;  // the report's key wait finds no terminal
        call(con.run);
        EXPECT_EQ(con.run.end.status, ExitStatus::failure) << what;
        EXPECT_TRUE(runEnding(con.run)) << what;
    }
}

}  // namespace
