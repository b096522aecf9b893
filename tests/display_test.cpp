// The preview and the save: the record on the screen and in the file, a
// fault that holds the save back and a warning that does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/message_file.h"
#include "console_fixture.h"
#include "support/scratch_dir.h"
#include "output/display.h"
#include "support/worked_example.h"

namespace {

class DisplayTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    ScratchDir dir{"/tmp/tarvo-display-XXXXXX"};
    std::string file = dir.file("MSGS.TXT");

    void SetUp() override
    {
        con.clock = workedExampleClock;
        openMessageFile(run, file);
    }

    std::string fileBytes()
    {
        closeMessageFile(run);
        return readBytes(file);
    }
};

TEST_F(DisplayTest, SavingTheWorkedExampleWritesItsTenLines)
{
    Workspace ws = workedExample();
    con.type("s");
    displayMessage(run, ws);
    EXPECT_EQ(con.row(1), padded("ST 45000 @ NTSOH ").substr(0, 80) + "  ");
    EXPECT_EQ(con.cells(23, 20, 52), "(S)ave to disk file  (M)ain menu ");
    EXPECT_EQ(ws.profile.messageNumber, 8);
    EXPECT_EQ(fileBytes(),
              "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n7 R N0CALL  10 ANYTOWN OH 0905z/920314\r\n"
              "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
                  workedExampleLine8 + "\r\nBOB \r\n/EX\r\n");
}

TEST_F(DisplayTest, SavingTwiceNumbersOnAndOtherKeysWriteNothing)
{
    Workspace ws = workedExample();
    ws.profile.messageNumber = 999;
    con.type("SMS");
    displayMessage(run, ws);
    displayMessage(run, ws);  // M: back to the menu, nothing written
    displayMessage(run, ws);
    EXPECT_EQ(ws.profile.messageNumber, 1001);
    std::string bytes = fileBytes();
    EXPECT_NE(bytes.find("\r\n999 R N0CALL"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n1000 R N0CALL"), std::string::npos);
    EXPECT_EQ(bytes.find("1001"), std::string::npos);
}

TEST_F(DisplayTest, AFaultyRecordIsNotSavedAndSaysWhy)
{
    Workspace ws = workedExample();
    ws.header[toZip] = "";
    con.type("SSm");
    displayMessage(run, ws);
    EXPECT_EQ(consoleStats(run).bells, 2);
    EXPECT_EQ(con.cells(24, 20, 36), "Zip code is empty");
    EXPECT_EQ(ws.profile.messageNumber, 7);
    EXPECT_EQ(fileBytes(), "");
}

// A warning shows as the preview opens and the message is saved all the
// same. An ARL text against the operator's habit (N at the setup) gets its
// ARL and says so.
TEST_F(DisplayTest, AWarningShowsAndTheMessageIsSaved)
{
    struct Case {
        void (*change)(Workspace&);
        const char* warning;
        const char* saved;
    };
    const Case cases[] = {
        {[](Workspace& ws) { ws.header[toPhone] = "555 0100 "; }, "Warning: phone 555 0100 has 7 figures, not 10", "7 R N0CALL  10 ANYTOWN OH"},
        {[](Workspace& ws) { setTextLine(ws, 1, "ARL FIFTY BOB"); }, "ARL text: ARL put in the check", "7 R N0CALL ARL 3 ANYTOWN OH"},
    };
    for (const Case& c : cases) {
        Workspace ws = workedExample();
        c.change(ws);
        if (&c != cases) openMessageFile(run, file);  // appends after the case before
        consoleStats(run) = {};
        con.type("s");
        displayMessage(run, ws);
        EXPECT_EQ(con.cells(24, 20, 80), c.warning + std::string(61 - std::string_view(c.warning).size(), ' '));
        EXPECT_EQ(consoleStats(run).bells, 0);
        EXPECT_EQ(ws.profile.messageNumber, 8);
        EXPECT_NE(fileBytes().find(c.saved), std::string::npos) << fileBytes();
    }
}

// Three warnings: the first on row 24 with the count of the others; the
// rest of the preview as with one.
TEST_F(DisplayTest, MoreWarningsAreCountedOnTheWarningRow)
{
    Workspace ws = workedExample();
    ws.header[msgPriority] = "";
    ws.header[toPhone] = "555 0100 ";
    ws.header[toCity] = "Centerville ";
    con.type("s");
    displayMessage(run, ws);
    EXPECT_EQ(con.cells(23, 1, 80), "                   (S)ave to disk file  (M)ain menu" + std::string(29, ' '));
    EXPECT_EQ(con.cells(24, 1, 80),
              "                   Warning: no precedence; 2 more in tarvo check" + std::string(16, ' '));
    EXPECT_EQ(ws.profile.messageNumber, 8);
}

TEST_F(DisplayTest, ARefusalReplacesTheWarning)
{
    Workspace ws = workedExample();
    ws.header[msgPriority] = "Q ";
    ws.header[toPhone] = "555 0100 ";
    con.type("m");
    displayMessage(run, ws);
    EXPECT_EQ(con.cells(24, 20, 80), "Warning: phone 555 0100 has 7 figures, not 10" + std::string(16, ' '));
    con.type("Sm");
    displayMessage(run, ws);
    EXPECT_EQ(consoleStats(run).bells, 1);
    EXPECT_EQ(con.cells(24, 20, 80), "Error: precedence Q is not R, W, P or EMERGENCY" + std::string(14, ' '));
    EXPECT_EQ(ws.profile.messageNumber, 7);
    EXPECT_EQ(fileBytes(), "");
}

TEST_F(DisplayTest, ALongPreviewScrollsAndThePromptStaysAtRow23)
{
    Workspace ws = workedExample();
    for (int n = 1; n <= 15; ++n) setTextLine(ws, n, "LINE " + std::to_string(n));
    con.type("m");
    displayMessage(run, ws);
    // 27 preview lines, each ended by a line end: four have scrolled off.
    EXPECT_TRUE(screenIs(run, {
        "MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100", "",
        "LINE 1", "LINE 2", "LINE 3", "LINE 4", "LINE 5", "LINE 6", "LINE 7", "LINE 8",
        "LINE 9", "LINE 10", "LINE 11", "LINE 12", "LINE 13", "LINE 14", "LINE 15", "",
        "BOB",
        "/EX                (S)ave to disk file  (M)ain menu",
        "                   Warning: the text has 30 groups, more than 25", "",
    }));
}

}  // namespace
