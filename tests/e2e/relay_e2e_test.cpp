// `tarvo relay` as an operator copying net traffic works through it: the
// short setup, the received preamble, the header form, the notes, the
// preview's check against the text, the saved record and its read-back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "flows.h"
#include "harness.h"
#include "records.h"

namespace {

using namespace e2e;

const std::string copiedText = "HAPPY BIRTHDAY X ALL THE BEST FROM THE FAMILY";  // 9 groups, the check said 10

// Title screen, the file-name question alone, the relay menu.
void reachRelayMenu(Session& s)
{
    SessionOptions relay;
    relay.args = {"relay"};
    ASSERT_TRUE(s.start(relay));
    ASSERT_TRUE(s.waitForText("Press any key to continue")) << s.screenDump();
    s.type("x");
    ASSERT_TRUE(s.waitForRow(8, "Enter name of message file:")) << s.screenDump();
    EXPECT_EQ(s.rowText(4), std::string(80, ' '));  // no call sign question
    s.type("msgs.txt\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(4, 27, 51), "Relay of received traffic");
    EXPECT_EQ(s.cellsText(6, 30, 65), "1.  Enter preamble/addressee/header.");
}

// Menu entry 1: the preamble fields, the header form's twelve, the notes.
void enterRelayedHeader(Session& s, std::string_view preamble, std::string_view notes)
{
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "Number:")) << s.screenDump();
    s.type(preamble);
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    s.type("MARY SAMPLE\r12 ELM STREET\rCENTERVILLE\rOH\r45000\r5135550100\rBOB\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForText("Operator note after the address:")) << s.screenDump();
    s.type(notes);
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
}

const std::string receivedPreamble = "945\rEMERGENCY\rHXB12\rN2XYZ\r10\rBUTLER NJ\r1830Z\rJUL 1\rW2ABC 40M NET\r";

std::string recordLines(std::initializer_list<std::string_view> lines)
{
    std::string bytes;
    for (std::string_view line : lines) bytes += std::string(line) + "\r\n";
    return bytes;
}

const std::string textLine78 = copiedText + std::string(78 - copiedText.size(), ' ');

TEST(RelayE2eTest, ReceivedRadiogramIsSavedWithItsPreambleAndTheCheckAsReceivedOverCounted)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachRelayMenu(s));
    ASSERT_NO_FATAL_FAILURE(enterRelayedHeader(s, receivedPreamble, "\r\r"));
    ASSERT_NO_FATAL_FAILURE(enterText(s, copiedText));
    s.type("3\r");
    ASSERT_TRUE(s.waitForRow(22, "Text 9 groups, check 10 differs: saved as 10/9")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 1, 50), "945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL");
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));
    EXPECT_EQ(s.fileBytes("msgs.txt"),
              recordLines({"ST 45000 @ NTSOH ", "NTS TRAFFIC TO 45000 ",
                           "945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1", "MARY SAMPLE ",
                           "12 ELM STREET ", "CENTERVILLE OH 45000 ", "5135550100 ", textLine78, "BOB ", "/EX",
                           "B"}));

    // Its line in the station's log: the preamble as received, where it came from.
    const std::vector<traffic::Entry> logged = stationLog(s);
    ASSERT_EQ(logged.size(), 1u);
    const traffic::Entry& line = logged[0];
    EXPECT_EQ(line.kind, "relayed-in");
    EXPECT_EQ(line.from, "W2ABC 40M NET");
    EXPECT_EQ(line.station + " " + line.number + " " + line.precedence + " " + line.handling + " " + line.check,
              "N2XYZ 945 EMERGENCY HXB12 10/9");
    EXPECT_EQ(line.place + " " + line.timeFiled + " " + line.dateFiled + " " + line.zip, "BUTLER NJ 1830Z JUL 1 45000");
    EXPECT_EQ(line.file, s.directory() + "/msgs.txt");
    EXPECT_EQ(line.inboxId, "");
}

TEST(RelayE2eTest, RelayWithOperatorNotesAndATypingErrorThenTheNextMessageStartsWithAnEmptyPreamble)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachRelayMenu(s));
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "Number:")) << s.screenDump();
    // A precedence that is none of the words is refused (with the chirp)
    // and the field asked again: P goes to the precedence, not the handling.
    s.type("12\rQ\r");
    s.type("P\r\rW1AW\r9\rNEWINGTON CT\r0905Z\rDEC 25\r\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(9, 20, 37), "  Msg priority:  P");
    s.type("MARY SAMPLE\r12 ELM STREET\rCENTERVILLE\rOH\r45000\r5135550100\rBOB\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForText("Operator note after the address:")) << s.screenDump();
    s.type("PHONED TWICE NO ANSWER\rRELAYED FROM 40M NET\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(enterText(s, "ARRIVED SAFE X LOVE TO ALL X SEE YOU SOON"));
    s.type("3\r");
    ASSERT_TRUE(s.waitForRow(22, "Text 10 groups, check 9 differs: saved as 9/10")) << s.screenDump();
    EXPECT_EQ(s.cellsText(9, 1, 30), "OP NOTE PHONED TWICE NO ANSWER");
    s.type("S");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();

    // The next message: the preamble form is empty, the header kept.
    s.type("1\r");
    ASSERT_TRUE(s.waitForRow(3, "Number:")) << s.screenDump();
    for (int r = 3; r <= 11; ++r) EXPECT_EQ(s.cellsText(r, 37, 80), std::string(44, ' ')) << r;
    s.type("\r\r\r\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForRow(3, "To element:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(3, 37, 47), "MARY SAMPLE");
    s.type("\r\r\r\r\r\r\r\r\r\r\r\r");
    ASSERT_TRUE(s.waitForText("Operator note after the address:")) << s.screenDump();
    EXPECT_EQ(s.cellsText(6, 10, 79), std::string(70, ' '));
    s.type("\r\r");
    ASSERT_TRUE(s.waitForText("Enter selection:")) << s.screenDump();
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s));

    const FileRecords file = readRecords(s.fileBytes("msgs.txt").value_or(""));
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.records.size(), 1u);
    const std::vector<std::string>& record = file.records[0];
    ASSERT_EQ(record.size(), 12u);
    EXPECT_EQ(record[2], "12 P W1AW 9/10 NEWINGTON CT 0905Z DEC 25");
    EXPECT_EQ(record[7], "OP NOTE PHONED TWICE NO ANSWER");
    EXPECT_EQ(record[9], "BOB ");
    EXPECT_EQ(record[10], "OP NOTE RELAYED FROM 40M NET");
}

TEST(RelayE2eTest, SavedRelayIsReadBackByCheckWithNoError)
{
    Session s;
    ASSERT_NO_FATAL_FAILURE(reachRelayMenu(s));
    ASSERT_NO_FATAL_FAILURE(enterRelayedHeader(s, receivedPreamble, "PHONED TWICE NO ANSWER\rRELAYED FROM 40M NET\r"));
    ASSERT_NO_FATAL_FAILURE(enterText(s, copiedText));
    ASSERT_NO_FATAL_FAILURE(saveMessage(s));
    ASSERT_NO_FATAL_FAILURE(leaveProgram(s, "B"));

    Session check;
    ASSERT_TRUE(check.writeFile("msgs.txt", s.fileBytes("msgs.txt").value_or("")));
    SessionOptions checkCommand;
    checkCommand.args = {"check", "msgs.txt"};
    ASSERT_TRUE(check.start(checkCommand));
    ASSERT_TRUE(check.waitForText("msgs.txt: 1 message, 1 log-off line, 0 errors, 0 warnings")) << check.screenDump();
    EXPECT_EQ(check.waitForExit(), exitedWith(0)) << check.screenDump();
}

}  // namespace
