// Tests of the test console itself: a script that runs out fails the test
// it belongs to, and two consoles alive at once each read their own keys.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "console_fixture.h"

namespace {

void readPastTheScript()
{
    ScriptedConsole con;
    con.type("a");
    moveCursor(con.run, 3, 1);
    writeText(con.run, "Name? ");
    try {
        (void)readKey(con.run);
        (void)readKey(con.run);
    } catch (const ScriptRanOut&) {
    }
}

TEST(ScriptedConsoleTest, AScriptThatRunsOutFailsTheTestWithTheScreen)
{
    EXPECT_NONFATAL_FAILURE(readPastTheScript(), "script ran out");
    EXPECT_NONFATAL_FAILURE(readPastTheScript(), " 3|Name? ");
}

TEST(ScriptedConsoleTest, AnInnerConsoleLeavesTheOuterOnesKeys)
{
    ScriptedConsole outer;
    outer.type("xy");
    EXPECT_EQ(readKey(outer.run), "x");
    {
        ScriptedConsole inner;
        inner.type("1");
        EXPECT_EQ(readKey(inner.run), "1");
    }
    EXPECT_EQ(readKey(outer.run), "y");
}

TEST(ScriptedConsoleTest, WholeScreenDiffNamesOnlyTheRowsThatDiffer)
{
    ScriptedConsole con;
    moveCursor(con.run, 2, 1);
    writeText(con.run, "HELLO");
    std::vector<std::string> rows(screenRows);
    rows[1] = "HELLO";
    EXPECT_TRUE(screenIs(con.run, rows));
    rows[1] = "HELP";
    rows[4] = "GONE";
    const std::string message = screenIs(con.run, rows).message();
    EXPECT_NE(message.find("row 2\n  expected |HELP|\n  actual   |HELLO|"), std::string::npos) << message;
    EXPECT_NE(message.find("row 5\n  expected |GONE|\n  actual   ||"), std::string::npos) << message;
    EXPECT_EQ(message.find("row 1\n"), std::string::npos) << message;
}

}  // namespace
