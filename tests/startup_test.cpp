// The title screen and the date and time warning on the in-memory console.
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"
#include "shell/startup.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

TEST(TitleScreen, LaysOutLogoTitleNoticesAndPrompt)
{
    ScriptedConsole con;
    con.type("x");
    showTitleScreen(con.run);

    for (int r = 1; r <= 3; ++r) EXPECT_EQ(con.row(r), blanks(80)) << r;
    for (int r = 4; r <= 8; ++r) {
        std::string row = con.row(r);
        EXPECT_EQ(row.substr(0, 10), blanks(10)) << r;
        EXPECT_EQ(row.substr(68), blanks(12)) << r;
        for (char ch : row) {
            uint8_t c = static_cast<uint8_t>(ch);
            EXPECT_TRUE(c == ' ' || c == 0xDB || c == 0xDC || c == 0xDF) << "row " << r << " code " << int(c);
        }
    }
    // The drawing itself starts in column 11.
    EXPECT_EQ(static_cast<uint8_t>(con.row(4)[10]), 0xDB);
    for (int r = 9; r <= 11; ++r) EXPECT_EQ(con.row(r), blanks(80)) << r;

    EXPECT_EQ(con.cells(12, 1, 46), blanks(21) + "Tarvo Message Editor v1.1");
    EXPECT_NE(con.cells(14, 22, 22), " ");
    EXPECT_EQ(con.cells(14, 1, 21), blanks(21));
    EXPECT_NE(con.cells(15, 25, 25), " ");
    EXPECT_EQ(con.cells(15, 1, 24), blanks(24));

    // Notice rows: one blank, then text from column 2; their ends (the
    // lengths 70, 73, 71, 70, 39) show where each text stopped.
    const int ends[] = {70, 73, 71, 70, 39};
    for (int i = 0; i < 5; ++i) {
        std::string row = con.row(18 + i);
        EXPECT_EQ(row.substr(0, 1), " ") << 18 + i;
        EXPECT_NE(row.substr(1, 1), " ") << 18 + i;
        EXPECT_EQ(row.substr(ends[i]), blanks(80 - ends[i])) << 18 + i;
    }
    EXPECT_NE(con.row(18).find("amateur"), std::string::npos);
    EXPECT_EQ(con.row(23), "Press any key to continue" + blanks(55));
    EXPECT_EQ(screenModel(con.run).row, 24);
    EXPECT_FALSE(screenModel(con.run).cursorVisible);
    EXPECT_TRUE(con.script.empty());
}

TEST(DateTimeWarning, ShowsTheWarningAndEscapeEndsTheRun)
{
    ScriptedConsole con;
    con.type("\x1b");
    EXPECT_FALSE(confirmDateTime(con.run));
    EXPECT_TRUE(screenIs(con.run, {
        "", "", "", "", "", "", "", "", "",
        "    If you have not set your DOS DATE/TIME, press 'ESC' to exit to DOS",
        "",
        "                             or press any key to continue.",
        "", "", "", "", "", "", "", "", "", "", "", "", "",
    }));
    EXPECT_FALSE(screenModel(con.run).cursorVisible);
}

TEST(DateTimeWarning, EveryOtherKeyGoesOn)
{
    const Key keys[] = {charKey('a'), charKey('\r'), charKey(3), charKey(0), extKey(scan::right),
                        extKey(scan::f1), Key{Key::ctrlBreak, 0}};
    for (Key key : keys) {
        ScriptedConsole con;
        con.press(key);
        EXPECT_TRUE(confirmDateTime(con.run)) << int(key.kind) << "/" << int(key.code);
    }
}

TEST(StartUp, EscapeOnTheTitleScreenLeadsToTheWarning)
{
    ScriptedConsole con;
    con.type("\x1b\x1b");
    showTitleScreen(con.run);
    ASSERT_EQ(con.script.size(), 1u);  // the title took exactly one key
    EXPECT_FALSE(confirmDateTime(con.run));
}

}  // namespace
