// Tests of the test console itself: a script that runs out fails the test
// it belongs to, and a nested console hands the keys back when it ends.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "support/current_run.h"
#include "console_fixture.h"

namespace {

void readPastTheScript()
{
    ScriptedConsole con;
    con.type("a");
    moveCursor(currentRun(), 3, 1);
    writeText(currentRun(), "Name? ");
    try {
        (void)readKey(currentRun());
        (void)readKey(currentRun());
    } catch (const ScriptRanOut&) {
    }
}

TEST(ScriptedConsoleTest, AScriptThatRunsOutFailsTheTestWithTheScreen)
{
    EXPECT_NONFATAL_FAILURE(readPastTheScript(), "script ran out");
    EXPECT_NONFATAL_FAILURE(readPastTheScript(), " 3|Name? ");
}

TEST(ScriptedConsoleTest, ANestedConsoleGivesTheKeysBackWhenItEnds)
{
    ScriptedConsole outer;
    outer.type("xy");
    EXPECT_EQ(readKey(currentRun()), "x");
    {
        ScriptedConsole inner;
        inner.type("1");
        EXPECT_EQ(readKey(currentRun()), "1");
    }
    EXPECT_EQ(readKey(currentRun()), "y");
}

TEST(ScriptedConsoleTest, WholeScreenDiffNamesOnlyTheRowsThatDiffer)
{
    ScriptedConsole con;
    moveCursor(currentRun(), 2, 1);
    writeText(currentRun(), "HELLO");
    std::vector<std::string> rows(screenRows);
    rows[1] = "HELLO";
    EXPECT_TRUE(screenIs(rows));
    rows[1] = "HELP";
    rows[4] = "GONE";
    const std::string message = screenIs(rows).message();
    EXPECT_NE(message.find("row 2\n  expected |HELP|\n  actual   |HELLO|"), std::string::npos) << message;
    EXPECT_NE(message.find("row 5\n  expected |GONE|\n  actual   ||"), std::string::npos) << message;
    EXPECT_EQ(message.find("row 1\n"), std::string::npos) << message;
}

}  // namespace
