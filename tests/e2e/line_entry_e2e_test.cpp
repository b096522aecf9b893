// Prompted line entry in the real program on a pseudo-terminal: the setup's
// questions asked again after lines that do not convert, editing with the
// terminal's own key sequences, and the break.
#include <gtest/gtest.h>

#include <string>

#include "flows.h"
#include "harness.h"

namespace {

using namespace e2e;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

class LineEntryE2eTest : public ::testing::Test {
protected:
    Session s;

    void reachCallSign() { ASSERT_NO_FATAL_FAILURE(passStartScreens(s)); }

    // Waits until the cursor stands at row, col.
    [[nodiscard]] bool waitForCursor(int row, int col)
    {
        return s.waitFor([row, col](const Session& t) { return t.cursor().row == row && t.cursor().col == col; });
    }
};

TEST_F(LineEntryE2eTest, NumbersThatDoNotConvertAreAskedAgainBelow)
{
    reachCallSign();
    // Edited with the terminal's sequences: "N0XLL" becomes "N0CALL".
    s.type("N0XLL");
    s.type(keys::left);
    s.type(keys::left);
    s.type(keys::backspace);
    s.type(keys::ins);
    s.type("CA");
    s.type(keys::end);
    s.type("\r");
    ASSERT_TRUE(waitForCursor(6, 43)) << s.screenDump();
    EXPECT_EQ(s.cellsText(4, 32, 40), "N0CALL   ");

    // The message number's answer starts at row 6, column 43.
    s.type("1E39\r");
    ASSERT_TRUE(s.waitForRow(9, "Redo from start")) << s.screenDump();
    ASSERT_TRUE(waitForCursor(10, 1)) << s.screenDump();
    EXPECT_EQ(s.cellsText(6, 42, 47), " 1E39 ");
    EXPECT_EQ(s.rowText(7), blanks(80)) << s.screenDump();
    EXPECT_EQ(s.cellsText(8, 1, 9), "Overflow ");

    s.type("12a\r");
    ASSERT_TRUE(s.waitForRow(12, "Redo from start")) << s.screenDump();
    ASSERT_TRUE(waitForCursor(13, 1)) << s.screenDump();
    EXPECT_EQ(s.cellsText(10, 1, 4), "12a ");
    EXPECT_EQ(s.rowText(11), blanks(80)) << s.screenDump();
    // The question is not written again.
    EXPECT_EQ(s.rowText(13), blanks(80)) << s.screenDump();

    s.type("7\r");
    ASSERT_TRUE(waitForCursor(8, 39)) << s.screenDump();
    s.type(keys::ctrl('c'));
    ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenDump();
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(130)) << s.screenDump();
}

TEST_F(LineEntryE2eTest, BreakWritesBreakAfterTheTypedLine)
{
    reachCallSign();
    s.type("N0CALL");
    s.type(keys::home);
    s.type(keys::right);
    s.type(keys::ctrl('c'));
    ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenDump();
    EXPECT_EQ(s.cellsText(4, 32, 44), "N0CALL*Break*") << s.screenDump();
    EXPECT_EQ(pressKeysUntilExit(s), exitedWith(130)) << s.screenDump();
    EXPECT_TRUE(s.fileNames().empty());
}

}  // namespace
