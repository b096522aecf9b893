// Relay mode's forms on the in-memory console: the received preamble, the
// header form passing over what the preamble brings, and the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "form/header_form.h"
#include "radiogram/text_rules.h"
#include "relay/relay_form.h"

namespace {

// A screen of blank rows with `text` placed at (row, col) for each entry.
struct Placed {
    int row;
    int col;
    std::string text;
};
std::vector<std::string> screenWith(std::initializer_list<Placed> texts)
{
    std::vector<std::string> rows(screenRows, std::string(80, ' '));
    for (const Placed& p : texts) rows[static_cast<std::size_t>(p.row - 1)].replace(static_cast<std::size_t>(p.col - 1), p.text.size(), p.text);
    return rows;
}

class RelayFormTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ::Run& run = con.run;
    Workspace ws = makeWorkspace();
    void SetUp() override { ws.relay.active = true; }
    const std::string& field(RelayField f) const { return ws.relay.fields[static_cast<std::size_t>(f)]; }
};

TEST_F(RelayFormTest, PreambleIsTypedInTheOrderItIsCopied)
{
    con.type("945\rTEST EMERGENCY\rHXB12 HXC\rN2XYZ\rARL 14/ARL 15\rBUTLER NJ\r1830Z\rJUL 1\rW2ABC 40M NET\r");
    runPreambleForm(run, ws);
    EXPECT_TRUE(screenIs(run, screenWith({
        {3, 17, "           Number:  945"},
        {4, 17, "       Precedence:  TEST EMERGENCY"},
        {5, 17, "         Handling:  HXB12 HXC"},
        {6, 17, "Station of origin:  N2XYZ"},
        {7, 17, "            Check:  ARL 14/ARL 15"},
        {8, 17, "  Place of origin:  BUTLER NJ"},
        {9, 17, "       Time filed:  1830Z"},
        {10, 17, "       Date filed:  JUL 1"},
        {11, 17, "    Received from:  W2ABC 40M NET"},
    })));
    EXPECT_EQ(field(relayNumber), "945 ");
    EXPECT_EQ(field(relayReceivedFrom), "W2ABC 40M NET ");
    EXPECT_EQ(field(relayCheck), "ARL 14/ARL 15 ");
    EXPECT_EQ(field(relayDateFiled), "JUL 1 ");
    EXPECT_EQ(consoleStats(run).errorTones, 0);

    // Opened again: carriage return passes every field and keeps it.
    con.type("\r\r\r\r\r\r\r\r\r");
    runPreambleForm(run, ws);
    EXPECT_EQ(field(relayPrecedence), "TEST EMERGENCY ");
    EXPECT_EQ(con.cells(8, 37, 46), "BUTLER NJ ");
}

TEST_F(RelayFormTest, TypingErrorsChirpAndTheFieldIsEnteredAgain)
{
    ws.relay.fields[relayPrecedence] = "R ";
    // Number: seven figures are refused. Precedence Q: the row shows R
    // again and the field waits; W is taken. Handling HBX, check TEN and a
    // place with a comma likewise.
    con.type("1234567\r123456\rQ\r");
    con.type("W\rHBX\rHXG\rN2XYZ\rTEN\r9\rBUTLER, NJ\rBUTLER NJ\r\r\r\r");
    // The precedence row at each key read: after Q the old value is back
    // beside the marker, and nothing was stored.
    std::vector<std::string> precedenceRows, bottomRows;
    const ConsoleIo scripted = installedConsoleIo(run);
    ConsoleIo watching = scripted;
    watching.readKeys = [&](std::deque<Key>& keys, bool wait) {
        precedenceRows.push_back(con.cells(4, 36, 40));
        bottomRows.emplace_back(trimmedRight(con.row(24)));
        return scripted.readKeys(keys, wait);
    };
    installConsoleIo(run, watching);
    runPreambleForm(run, ws);
    installConsoleIo(run, scripted);
    ASSERT_GT(precedenceRows.size(), 12u);
    EXPECT_EQ(precedenceRows[16], ">Q   ");  // at the carriage return after Q
    EXPECT_EQ(precedenceRows[17], ">R   ");  // refused: R again, the field waits
    EXPECT_EQ(consoleStats(run).errorTones, 5);
    EXPECT_EQ(field(relayNumber), "123456 ");
    EXPECT_EQ(field(relayPrecedence), "W ");
    EXPECT_EQ(field(relayHandling), "HXG ");
    EXPECT_EQ(field(relayCheck), "9 ");
    EXPECT_EQ(field(relayPlace), "BUTLER NJ ");
    EXPECT_EQ(con.cells(4, 36, 40), " W   ");
    // Each refusal says on the bottom row what the field takes, until a value is taken.
    EXPECT_EQ(bottomRows[17], "Precedence: R, W, P, E or EMERGENCY, with TEST before it for a drill");
    EXPECT_EQ(bottomRows[19], "");
    EXPECT_NE(std::find(bottomRows.begin(), bottomRows.end(), "Place of origin: town and state without a comma, such as ANYTOWN OH"),
              bottomRows.end());
    EXPECT_TRUE(isBlank(con.row(24)));
}

// "NR" before the number, as it is read on a net, is dropped with a word
// on the bottom row, which the next field's entry clears.
TEST_F(RelayFormTest, NrBeforeTheNumberIsDroppedWithAWord)
{
    for (const char* typed : {"NR 207", "nr207"}) {
        SCOPED_TRACE(typed);
        ws.relay.fields[relayNumber] = "";
        std::vector<std::string> bottomRows;
        const ConsoleIo scripted = installedConsoleIo(run);
        ConsoleIo watching = scripted;
        watching.readKeys = [&](std::deque<Key>& keys, bool wait) {
            bottomRows.push_back(con.cells(24, 1, 42));
            return scripted.readKeys(keys, wait);
        };
        installConsoleIo(run, watching);
        con.type(std::string(typed) + "\rR" + std::string(8, '\r'));  // R, then the other seven fields kept
        runPreambleForm(run, ws);
        installConsoleIo(run, scripted);
        EXPECT_EQ(field(relayNumber), "207 ");
        EXPECT_EQ(con.cells(3, 37, 40), "207 ");
        EXPECT_EQ(bottomRows.at(std::string(typed).size() + 1), "NR dropped: the number is saved without it");
        EXPECT_EQ(con.cells(24, 1, 42), std::string(42, ' '));
        EXPECT_EQ(consoleStats(run).errorTones, 0);
    }
}

TEST_F(RelayFormTest, HeaderFormShowsThePreamblesPrecedenceAndHandlingAndPassesOverThem)
{
    ws.relay.fields[relayPrecedence] = "EMERGENCY ";
    ws.relay.fields[relayHandling] = "HXB12 ";
    // Twelve fields: the sixth answer (JOE) goes to the signature.
    con.type("MARY SAMPLE\r\r\rOH\r45000\r\rJOE\r\r\r\r\r\r");
    runHeaderForm(run, ws);
    EXPECT_EQ(con.cells(9, 20, 46), "  Msg priority:  EMERGENCY ");
    EXPECT_EQ(con.cells(10, 20, 42), " Handling inst:  HXB12 ");
    EXPECT_EQ(ws.header[signature], "JOE ");
    EXPECT_EQ(ws.header[msgPriority], "");
    EXPECT_EQ(ws.header[handlingInst], "");
}

TEST_F(RelayFormTest, NotesTakeSeventyCharactersEach)
{
    const std::string longNote(70, 'N');
    con.type(longNote + "X\r");  // the 71st is refused
    con.type("RELAYED FROM 40M NET\r");
    runOperatorNotesForm(run, ws);
    EXPECT_TRUE(screenIs(run, screenWith({
        {3, 10, "Each note is saved as a line OP NOTE and its text."},
        {5, 10, "Operator note after the address:"},
        {6, 10, longNote},
        {8, 10, "Operator note after the signature:"},
        {9, 10, "RELAYED FROM 40M NET"},
    })));
    EXPECT_EQ(consoleStats(run).errorTones, 1);
    EXPECT_EQ(field(relayNoteAfterAddress), longNote + " ");
    EXPECT_EQ(field(relayNoteAfterSignature), "RELAYED FROM 40M NET ");

    // Drawn again with a full note, the row below stays as it was.
    con.type("\r\r");
    runOperatorNotesForm(run, ws);
    EXPECT_EQ(con.cells(6, 10, 79), longNote);
    EXPECT_EQ(con.row(7), std::string(80, ' '));
}

}  // namespace
