#include <gtest/gtest.h>

#include <cmath>

#include "console_fixture.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

class ScreenTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    void SetUp() override { clearScreen(run); }
    int row() { return screenModel(run).row; }
    int col() { return screenModel(run).col; }
};

TEST_F(ScreenTest, TextEndingInColumn80LeavesTheCursorPending)
{
    moveCursor(run, 3, 71);
    writeText(run, "0123456789");
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), pendingCol);
    writeLine(run, "");
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);

    moveCursor(run, 5, 71);
    writeText(run, "0123456789");
    writeText(run, "X");
    EXPECT_EQ(con.cells(6, 1, 1), "X");
    EXPECT_EQ(col(), 2);
}

TEST_F(ScreenTest, RoomRuleStartsALongerTextOnTheNextRow)
{
    moveCursor(run, 2, 72);
    writeText(run, "ABCDEFGHIJ");
    EXPECT_EQ(con.cells(3, 1, 10), "ABCDEFGHIJ");
    EXPECT_EQ(con.row(2), blanks(80));

    moveCursor(run, 7, 1);
    writeText(run, std::string(100, 'z'));  // from column 1 it is never moved
    EXPECT_EQ(con.row(7), std::string(80, 'z'));
    EXPECT_EQ(con.cells(8, 1, 21), std::string(20, 'z') + " ");
    EXPECT_TRUE(screenIs(run, {
        "", "", "ABCDEFGHIJ", "", "", "", std::string(80, 'z'), std::string(20, 'z'),
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    }));
}

TEST_F(ScreenTest, NoticeTextsOfTheTitleScreenLandOnFiveRows)
{
    moveCursor(run, 18, 1);
    for (int length : {70, 73, 71, 70, 39}) writeText(run, " " + std::string(length - 1, 'n'));
    std::vector<std::string> rows(screenRows);
    rows[17] = " " + std::string(69, 'n');
    rows[18] = " " + std::string(72, 'n');
    rows[19] = " " + std::string(70, 'n');
    rows[20] = " " + std::string(69, 'n');
    rows[21] = " " + std::string(38, 'n');
    EXPECT_TRUE(screenIs(run, rows));
}

TEST_F(ScreenTest, TwentyFourFullRowsFillTheWindowWithoutScrolling)
{
    for (int r = 1; r <= 24; ++r) writeText(run, std::string(80, static_cast<char>('A' + r - 1)));
    EXPECT_EQ(con.row(1), std::string(80, 'A'));
    EXPECT_EQ(con.row(24), std::string(80, 'X'));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), pendingCol);

    writeText(run, "y");  // one more character scrolls rows 1..24
    EXPECT_EQ(con.row(1), std::string(80, 'B'));
    EXPECT_EQ(con.row(24), "y" + blanks(79));
}

TEST_F(ScreenTest, LineEndOnRow25ScrollsTheWindowOnly)
{
    moveCursor(run, 1, 1);
    writeText(run, "top");
    moveCursor(run, 25, 1);
    writeLine(run, "bottom");
    EXPECT_EQ(con.cells(25, 1, 6), "bottom");
    EXPECT_EQ(con.row(1), blanks(80));
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, BellLineAtThePendingPositionMovesTwoRows)
{
    moveCursor(run, 4, 80);
    writeText(run, "x");
    writeLine(run, "\a");
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(consoleStats(run).bells, 1);
    EXPECT_EQ(con.row(5), blanks(80));
}

TEST_F(ScreenTest, ControlCodesWithEffects)
{
    moveCursor(run, 3, 4);
    writeText(run, "\t");  // blanks up to column 9
    EXPECT_EQ(col(), 9);
    writeText(run, "\t");  // at least one blank
    EXPECT_EQ(col(), 17);
    moveCursor(run, 3, 80);
    writeText(run, "\x1c");  // right from column 80: next row
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(col(), 1);
    writeText(run, "\x1d");  // left from column 1: column 80 of the row above
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(col(), 80);
    moveCursor(run, 24, 80);
    writeText(run, "\x1c");  // row 24 keeps the cursor
    writeText(run, "\x1f");
    EXPECT_EQ(row(), 24);
    EXPECT_EQ(col(), 80);
    moveCursor(run, 1, 5);
    writeText(run, "\x1e");
    EXPECT_EQ(row(), 1);
    writeText(run, "\x01\x1a");  // glyph codes are stored
    EXPECT_EQ(con.cells(1, 5, 6), "\x01\x1a");
    writeText(run, "\v");
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(col(), 1);
}

TEST_F(ScreenTest, ClearScreenUsesTheCurrentColours)
{
    setColors(run, 0, 7);
    clearScreen(run);
    EXPECT_EQ(cellAt(screenModel(run), 1, 1).attr, 0x70);
    EXPECT_EQ(cellAt(screenModel(run), 25, 80).attr, 0x70);
    setColors(run, 23, 1);
    EXPECT_EQ(screenModel(run).attr, 0x80 | 0x10 | 7);
}

TEST_F(ScreenTest, LegendOnRow25WhileSwitchedOn)
{
    setLegend(screenModel(run), true);
    clearScreen(run);
    EXPECT_TRUE(screenIs(run, {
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
