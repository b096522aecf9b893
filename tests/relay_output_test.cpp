// The preview and save of a relayed message: the preamble as received, the
// check against the text, the operator's notes, and what a save clears.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "console/message_file.h"
#include "console_fixture.h"
#include "support/scratch_dir.h"
#include "output/display.h"
#include "output/unsaved_work.h"
#include "radiogram/text_rules.h"

namespace {

const std::string textLine = "HAPPY BIRTHDAY X ALL THE BEST FROM THE FAMILY";  // 9 groups

Workspace receivedRadiogram()
{
    Workspace ws = makeWorkspace();
    ws.relay.active = true;
    ws.profile.callSign = "N0CALL ";  // never part of a relayed preamble
    ws.profile.placeOfOrigin = "ANYTOWN OH ";
    ws.header[toElement] = "MARY SAMPLE ";
    ws.header[toAddress] = "12 ELM STREET ";
    ws.header[toCity] = "CENTERVILLE ";
    ws.header[toState] = "OH ";
    ws.header[toZip] = "45000 ";
    ws.header[toPhone] = "513 555 0100 ";
    ws.header[signature] = "BOB ";
    auto& f = ws.relay.fields;
    f[relayNumber] = "945 ";
    f[relayPrecedence] = "EMERGENCY ";
    f[relayHandling] = "HXB12 ";
    f[relayStation] = "N2XYZ ";
    f[relayCheck] = "10 ";
    f[relayPlace] = "BUTLER NJ ";
    f[relayTimeFiled] = "1830Z ";
    f[relayDateFiled] = "JUL 1 ";
    f[relayNoteAfterAddress] = "PHONED TWICE NO ANSWER ";
    f[relayNoteAfterSignature] = "RELAYED FROM 40M NET ";
    setTextLine(ws, 1, textLine);
    markWorkSaved(ws);  // only the relay entries are new
    return ws;
}

class RelayOutputTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    ScratchDir dir{"/tmp/tarvo-relay-XXXXXX"};
    std::string file = dir.file("MSGS.TXT");

    void SetUp() override
    {
        openMessageFile(run, file);
    }

    std::string fileBytes()
    {
        closeMessageFile(run);
        return readBytes(file);
    }
};

const std::string savedRecord =
    "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1\r\n"
    "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\nOP NOTE PHONED TWICE NO ANSWER\r\n" +
    textLine + std::string(78 - textLine.size(), ' ') + "\r\nBOB \r\nOP NOTE RELAYED FROM 40M NET\r\n/EX\r\n";

TEST_F(RelayOutputTest, PreviewShowsTheReceivedPreambleNotesAndWhichCheckIsSaved)
{
    Workspace ws = receivedRadiogram();
    con.type("s");
    displayMessage(run, ws);
    EXPECT_TRUE(screenIs(run, {
        "ST 45000 @ NTSOH",
        "NTS TRAFFIC TO 45000",
        "945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1",
        "",
        "MARY SAMPLE",
        "12 ELM STREET",
        "CENTERVILLE OH 45000",
        "513 555 0100",
        "OP NOTE PHONED TWICE NO ANSWER",
        "",
        textLine,
        "",
        "BOB",
        "OP NOTE RELAYED FROM 40M NET",
        "/EX",
        "", "", "", "", "", "",
        "                   Text 9 groups, check 10 differs: saved as 10/9",
        "                   (S)ave to disk file  (M)ain menu",
        "", "",
    }));
    EXPECT_EQ(fileBytes(), savedRecord);
}

TEST_F(RelayOutputTest, ASaveClearsThePreambleAndNotesAndKeepsHeaderAndText)
{
    Workspace ws = receivedRadiogram();
    ws.header[returnAddress] = "1 OAK ST ";
    EXPECT_TRUE(hasUnsavedWork(ws));
    // The recovery record is the relayed one, return line before the note.
    const std::string recovered = unsavedRecordBytes(run, ws);
    EXPECT_NE(recovered.find("\r\nBOB \r\n1 OAK ST \r\nOP NOTE RELAYED FROM 40M NET\r\n/EX\r\n"), std::string::npos);
    EXPECT_EQ(recovered.find("N0CALL"), std::string::npos);

    con.type("S");
    displayMessage(run, ws);
    EXPECT_FALSE(hasUnsavedWork(ws));
    for (int f = 1; f <= relayFieldCount; ++f) EXPECT_EQ(ws.relay.fields[static_cast<std::size_t>(f)], "") << f;
    EXPECT_EQ(ws.header[toElement], "MARY SAMPLE ");
    EXPECT_EQ(ws.text[1].substr(0, textLine.size()), textLine);
    EXPECT_EQ(fileBytes().substr(0, recovered.size()), recovered);
}

TEST_F(RelayOutputTest, ACorrectedTextSavesTheCheckAsReceived)
{
    Workspace ws = receivedRadiogram();
    setTextLine(ws, 1, textLine + " X");  // the group the net dropped
    ws.relay.fields[relayNoteAfterAddress] = "";
    ws.relay.fields[relayNoteAfterSignature] = " ";
    con.type("m");
    displayMessage(run, ws);
    EXPECT_EQ(con.row(3).substr(0, 52), "945 EMERGENCY HXB12 N2XYZ 10 BUTLER NJ 1830Z JUL 1  ");
    EXPECT_EQ(con.row(8).substr(0, 13), "513 555 0100 ");
    EXPECT_EQ(con.row(9), std::string(80, ' '));
    EXPECT_EQ(con.row(13).substr(0, 4), "/EX ");
    EXPECT_EQ(con.cells(22, 20, 56), "Text 10 groups, check 10: saved as 10");
    EXPECT_EQ(fileBytes(), "");
}

// A received check of 9 for an ARL text of 10 groups keeps its form and
// the count after the slash carries the ARL; a preamble without place, time
// and date is saved with a warning. Each saved record reads clean, or with
// that warning, in the check of the file.
TEST_F(RelayOutputTest, TheCountFollowsTheTextAndAnEmptyPlaceIsWarned)
{
    struct Case {
        void (*change)(Workspace&);
        const char* preamble;
        const char* warning;  // row 24 as the preview opens
    };
    const Case cases[] = {
        {[](Workspace& ws) {
             setTextLine(ws, 1, "ARL FIFTY HAPPY BIRTHDAY X ALL THE BEST FROM US");
             ws.relay.fields[relayCheck] = "9 ";
         },
         "945 EMERGENCY HXB12 N2XYZ 9/ARL 10 BUTLER NJ 1830Z JUL 1", ""},
        {[](Workspace& ws) {
             for (int f : {relayPlace, relayTimeFiled, relayDateFiled}) ws.relay.fields[static_cast<std::size_t>(f)] = "";
             ws.relay.fields[relayCheck] = "9 ";
         },
         "945 EMERGENCY HXB12 N2XYZ 9", "Warning: no place of origin"},
    };
    for (const Case& c : cases) {
        Workspace ws = receivedRadiogram();
        c.change(ws);
        if (&c != cases) openMessageFile(run, file);
        const std::size_t before = readBytes(file).size();
        con.type("s");
        displayMessage(run, ws);
        const std::string cells = con.cells(24, 20, 80);
        const std::string_view row = trimmedRight(cells);
        EXPECT_TRUE(*c.warning == '\0' ? row.empty() : row.starts_with(c.warning)) << row;
        const std::string saved = fileBytes().substr(before);
        EXPECT_NE(saved.find("\r\n" + std::string(c.preamble) + "\r\n"), std::string::npos) << saved;
    }
}

// A preamble the save would refuse (no station, so the reader takes the
// counted check for the handling's hours) is not promised a save.
TEST_F(RelayOutputTest, NoSaveIsPromisedForARecordTheSaveRefuses)
{
    Workspace ws = receivedRadiogram();
    ws.relay.fields[relayCheck] = "";
    ws.relay.fields[relayStation] = "";
    con.type("S");
    con.type("m");
    displayMessage(run, ws);
    EXPECT_EQ(con.cells(22, 20, 52), "Text 9 groups, no check received ");
    EXPECT_TRUE(con.row(24).substr(19).starts_with("Error: ")) << con.row(24);
    EXPECT_EQ(fileBytes(), "");
}

}  // namespace
