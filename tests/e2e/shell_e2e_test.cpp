// A whole run as an operator works through it: the setup's answers and
// refusals, the main menu's selections and the exit question.
#include <gtest/gtest.h>

#include <string>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

std::string blanks(int n) { return std::string(n, ' '); }

// Polls until the cursor reaches the place, because the program runs on its own and a single look
// could come before it has moved. False means the wait ran out, so callers assert on it before
// they type more.
[[nodiscard]] bool cursorAt(Session& s, int row, int col)
{
    return s.waitFor([row, col](const Session& t) { return t.cursor().row == row && t.cursor().col == col; });
}

TEST(ShellE2eTest, AWholeRunFromTheTitleScreenToTheLogOffLine)
{
    Session s;
    // The helper's own ASSERT only returns from the helper, so this wrapper is what stops the test
    // when the start screens fail.
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
    EXPECT_EQ(s.cellsText(4, 10, 31), "Enter your call sign: ");
    EXPECT_EQ(s.cellsText(6, 10, 41), "Enter beginning message number: ");
    // The prompt ends in two blanks: its 29 characters fill columns 10 to 38 and the answer starts
    // at column 39.
    EXPECT_EQ(s.cellsText(8, 10, 38), "Enter name of message file:  ");
    EXPECT_EQ(s.cellsText(10, 10, 45), "Use ARL abbreviated messages (Y/N): ");
    EXPECT_EQ(s.cellsText(12, 10, 40), "Place of origin (city, state): ");
    EXPECT_TRUE(cursorAt(s, 4, 32)) << s.screenDump();
    EXPECT_TRUE(s.cursor().visible);

    ASSERT_NO_FATAL_FAILURE(answerSetup(s, {.arl = "y"}));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 27, 51), "TARVO Message Editor v1.1");
    EXPECT_EQ(s.cellsText(6, 30, 56), "1.  Enter addressee/header.");
    EXPECT_EQ(s.cellsText(12, 30, 46), "4.  Exit program.");
    EXPECT_TRUE(cursorAt(s, 15, 32)) << s.screenDump();
    // An absent file would give no value, which differs from the empty string, so this proves that
    // the file exists and holds nothing.
    EXPECT_EQ(s.fileBytes("msgs.txt"), "");  // created at the end of the setup

    s.type("4\r");
    ASSERT_TRUE(s.waitForText("otherwise just press the RETURN.")) << s.screenDump();
    EXPECT_EQ(s.cellsText(8, 10, 69), "If you are finished typing and ready to transmit the message");
    EXPECT_TRUE(cursorAt(s, 10, 1)) << s.screenDump();
    s.type("B\r");
    EXPECT_EQ(s.waitForExit(), exitedWith(0)) << s.screenDump();
    // The log-off line goes into the empty file with CR and LF, and nothing else was written
    // during the run.
    EXPECT_EQ(s.fileBytes("msgs.txt"), "B\r\n");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.rowText(r), blanks(80)) << r;
}

TEST(ShellE2eTest, MessageNumbersOutOfRangeAreRefusedWithTheBell)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
    s.type("N0CALL\r");
    ASSERT_TRUE(cursorAt(s, 6, 43)) << s.screenDump();
    // A refusal leaves the screen as it was before the answer, so the bell count is what shows
    // that the answer was taken in.
    int bells = s.bells();
    // 999.5 is refused though it is below 1000, while 12.5 passes further down: a fraction alone
    // is no reason for a refusal. The empty string is a bare RETURN.
    for (std::string_view refused : {"0", "-5", "1000", "999.5", ""}) {
        s.type(std::string(refused) + "\r");
        ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.bells() > bells; })) << refused;
        // The new count becomes the baseline, so the next answer has to ring a bell of its own.
        bells = s.bells();
        ASSERT_TRUE(cursorAt(s, 6, 43)) << s.screenDump();
        EXPECT_EQ(s.cellsText(6, 43, 62), blanks(20)) << refused;
    }
    // Only columns 43 to 62 are cleared: a longer refused answer shows on.
    s.type("1000000000000000000000000\r");
    ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.bells() > bells; }));
    ASSERT_TRUE(cursorAt(s, 6, 43)) << s.screenDump();
    // The answer has 25 characters and fills columns 43 to 67. Clearing 43 to 62 takes the first
    // 20 away and leaves the last five zeros.
    EXPECT_EQ(s.cellsText(6, 63, 67), "00000");
    s.type("12.5\r");
    EXPECT_TRUE(cursorAt(s, 8, 39)) << s.screenDump();
}

TEST(ShellE2eTest, RedoFromStartOverTheFileNamePromptIsNotRepaired)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
    s.type("N0CALL\r");
    ASSERT_TRUE(cursorAt(s, 6, 43)) << s.screenDump();
    s.type("X\r");
    ASSERT_TRUE(s.waitForRow(8, "Redo from start")) << s.screenDump();
    // The 15 characters of the report cover columns 1 to 15 and so the first six of the prompt,
    // "Enter ", which starts at column 10. The rest of the prompt stays.
    EXPECT_EQ(s.cellsText(8, 1, 38), "Redo from startname of message file:  ");
    // The number is asked for again at the start of the row below the report, not in its old
    // field.
    ASSERT_TRUE(cursorAt(s, 9, 1)) << s.screenDump();
    s.type("7\r");
    EXPECT_TRUE(cursorAt(s, 8, 39)) << s.screenDump();
}

TEST(ShellE2eTest, ACommaInThePlaceOfOriginNeedsQuotes)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(passStartScreens(s));
    // Unquoted, the comma splits the answer in two where one value is wanted, so the setup asks
    // again. The answers not named here keep their defaults.
    ASSERT_NO_FATAL_FAILURE(answerSetup(s, {.placeOfOrigin = "ANYTOWN, OH"}));
    ASSERT_TRUE(s.waitForRow(14, "Redo from start")) << s.screenDump();
    s.type("\"ANYTOWN, OH\"\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    // The comma is kept: it shows in the preamble of the preview.
    s.type("3\r");
    ASSERT_TRUE(s.waitForText("(S)ave to disk file")) << s.screenDump();
    // The blanks on both sides show that the quotes are not part of the stored value.
    EXPECT_NE(s.rowText(3).find(" ANYTOWN, OH "), std::string::npos) << s.screenDump();
}

TEST(ShellE2eTest, MenuSelectionsBeepOrOpenTheNearestEntry)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachMenu(s));
    // 4.5 rings the bell although rounding it to the even neighbour would give 4, the exit entry.
    for (std::string_view refused : {"0", "5", "-1", "4.5", ""}) {
        int bells = s.bells();
        s.type(std::string(refused) + "\r");
        ASSERT_TRUE(s.waitFor([&](const Session& t) { return t.bells() > bells; })) << refused;
        ASSERT_TRUE(cursorAt(s, 15, 32)) << refused << s.screenDump();
        EXPECT_EQ(s.rowText(16), blanks(80)) << refused;  // drawn anew, nothing left below
    }
    // 1.4 goes down to entry 1, the addressee and header form.
    s.type("1.4\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    // Fourteen bare returns pass through the form with nothing filled in and lead back to the
    // menu.
    s.type(std::string(14, '\r'));
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    // Halves go to the even neighbour, so 1.5 and 2.5 both open entry 2, the editor.
    for (std::string_view editor : {"1.5", "2.5"}) {
        s.type(std::string(editor) + "\r");
        ASSERT_TRUE(s.waitForText("CTRL/Q - quit (menu)")) << editor << s.screenDump();
        s.type(keys::ctrl('q'));
        ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
        // With no time to wait this looks at the screen as it stands. The menu is already there,
        // so a legend still showing would be left over from the editor.
        EXPECT_FALSE(s.waitForText("CTRL/Q", Millis(0)));
    }
    // 3.5 goes up to the even 4 and brings the exit question.
    s.type("3.5\r");
    ASSERT_TRUE(s.waitForText("otherwise just press the RETURN.")) << s.screenDump();
    s.type("\r");
    EXPECT_EQ(s.waitForExit(), exitedWith(0));
}

TEST(ShellE2eTest, OnlyBOrbAppendsTheLogOffLine)
{
    // A small letter is accepted but written as a capital. Longer answers that begin with B, a
    // blank and a bare RETURN leave the file alone.
    const struct {
        std::string_view answer;
        const char* file;
    } cases[] = {{"B", "old\r\nB\r\n"}, {"b", "old\r\nB\r\n"}, {"BYE", "old\r\n"}, {"bb", "old\r\n"}, {"", "old\r\n"}, {" ", "old\r\n"}};
    for (const auto& c : cases) {
        Session s;
        // The file is there before the program starts, so its old line must survive the setup as
        // well as the exit.
        ASSERT_TRUE(s.writeFile("msgs.txt", "old\r\n"));
        ASSERT_NO_FATAL_FAILURE(reachMenu(s));
        ASSERT_NO_FATAL_FAILURE(leaveProgram(s, c.answer));
        EXPECT_EQ(s.fileBytes("msgs.txt"), c.file) << "answer '" << c.answer << "'";
    }
}

}  // namespace
