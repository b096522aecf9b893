// The operator's setup: the call sign it takes and the one it asks again.
#include <gtest/gtest.h>

#include <string>

#include "console/message_file.h"
#include "console_fixture.h"
#include "shell/setup.h"
#include "support/scratch_dir.h"

namespace {

// A call sign that is not one word of letters, figures and "/" rings the
// bell and is asked again on a cleared row; lower case is raised.
TEST(SetupTest, TakesOnlyACallSignAndRaisesItsCase)
{
    struct Case {
        const char* typed;  // answers to the call sign question, each ended by CR
        const char* callSign;
        int bells;
    };
    const Case cases[] = {
        {"n0call\r", "N0CALL ", 0},
        {"W1AW/4\r", "W1AW/4 ", 0},
        {"HO $TERM N0CALL\rN0CALL\r", "N0CALL ", 1},
        {"\rN0 CALL\rN0-CALL\rk1abc\r", "K1ABC ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedConsole con;
        ScratchDir dir{"/tmp/tarvo-setup-XXXXXX"};
        Workspace ws = makeWorkspace();
        con.type(std::string(c.typed) + "7\r" + dir.file("MSGS.TXT") + "\rN\rANYTOWN OH\r");
        runOperatorSetup(con.run, ws);
        closeMessageFile(con.run);
        EXPECT_EQ(ws.profile.callSign, c.callSign);
        EXPECT_EQ(consoleStats(con.run).bells, c.bells);
        EXPECT_EQ(con.cells(4, 32, 80), std::string(c.callSign) + std::string(49 - std::string(c.callSign).size(), ' '));
        consoleStats(con.run) = {};
    }
}

}  // namespace
