// The start of a run as the operator sees it: the title screen, the date and
// time warning, and leaving with ESC.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using namespace e2e;

std::string blanks(int n) { return std::string(n, ' '); }

TEST(StartupE2e, TitleScreenRowsAsShown)
{
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForText("Press any key to continue")) << s.screenDump();
    // The landmark text may arrive before the rest of the screen, so the rows are compared once
    // the output has come to rest.
    ASSERT_TRUE(s.waitUntilSettled()) << s.screenDump();

    for (int r : {1, 2, 3, 9, 10, 11, 13, 16, 17, 24, 25}) EXPECT_EQ(s.rowText(r), blanks(80)) << r << s.screenDump();
    for (int r = 4; r <= 8; ++r) {
        // One byte stands for one cell here, so offsets are columns less one. In the UTF-8 text a
        // block character takes three bytes and would shift them.
        std::string row = s.rowBytes(r);
        EXPECT_EQ(row.substr(0, 10), blanks(10)) << r;
        // Offset 68 is column 69, so the title art stays within columns 11 to 68.
        EXPECT_EQ(row.substr(68), blanks(12)) << r;
        EXPECT_EQ(row.find_first_not_of(std::string(" \xDB\xDC\xDF", 4)), std::string::npos) << r << s.screenDump();
    }
    EXPECT_EQ(s.cell(4, 11).glyph, "█");
    // The blanks and the 25 characters of the title add up to 80 cells, so the whole row is
    // checked.
    EXPECT_EQ(s.rowText(12), blanks(21) + "Tarvo Message Editor v1.1" + blanks(34));
    EXPECT_EQ(s.cellsText(14, 1, 22), blanks(21) + "C");
    EXPECT_EQ(s.cellsText(15, 1, 25), blanks(24) + "S");
    for (int r = 18; r <= 22; ++r) {
        // Column 1 is blank and column 2 is not: the text of these rows is indented by one.
        EXPECT_EQ(s.cellsText(r, 1, 1), " ") << r;
        EXPECT_NE(s.cellsText(r, 2, 2), " ") << r << s.screenDump();
    }
    EXPECT_EQ(s.rowText(23), "Press any key to continue" + blanks(55));
    EXPECT_FALSE(s.cursor().visible);
}

TEST(StartupE2e, EscapeOnTheWarningEndsTheRunAndLeavesTheScreen)
{
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForText("Press any key to continue")) << s.screenDump();
    // ESC on the title screen only goes on to the warning.
    s.type(keys::esc);
    ASSERT_TRUE(s.waitForText("press 'ESC' to exit to DOS")) << s.screenDump();
    EXPECT_EQ(s.rowText(10), blanks(4) + "If you have not set your DOS DATE/TIME, press 'ESC' to exit to DOS" + blanks(10));
    EXPECT_EQ(s.rowText(12), blanks(29) + "or press any key to continue." + blanks(22));
    EXPECT_FALSE(s.cursor().visible);

    s.type(keys::esc);
    EXPECT_EQ(s.waitForExit(), exitedWith(0)) << s.screenDump();
    // The warning is still on the screen after the program has ended, so leaving here does not
    // clear it.
    EXPECT_NE(s.rowText(10).find("If you have not set your DOS DATE/TIME"), std::string::npos) << s.screenDump();
    EXPECT_NE(s.rowText(12).find("or press any key to continue."), std::string::npos) << s.screenDump();
    // Leaving before the setup must not create a message file.
    EXPECT_TRUE(s.fileNames().empty());
}

}  // namespace
