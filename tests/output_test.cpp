/*
 * Follows a message from its entered fields to the bytes in the file: counting words, building the
 * preamble, laying out record and preview, and saving from the preview screen. The first tests
 * mostly call the building functions directly with a fixed clock; the DisplayTest ones send
 * scripted keys to displayMessage and look at screen, bells, message number and file. They share
 * one run, reached through currentRun(): the console must exist and the file be open before
 * displayMessage runs, and the file is closed before its bytes are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "support/current_run.h"
#include "check/message_reader.h"
#include "console/message_file.h"
#include "edges/file_channel.h"
#include "console_fixture.h"
#include "support/scratch_dir.h"
#include "output/display.h"
#include "model/message_record.h"
#include "output/preamble.h"

namespace {

// 1992-03-14 09:05:41 UTC
constexpr std::timespec workedExampleClock{700563941, 0};

// The workspace of the worked example: every entered field carries its
// trailing blank, handling and the return address were never entered.
Workspace workedExample()
{
    // What is not set below stays as makeWorkspace gives it, the ARL prefix included; tests that
    // want a prefix set it themselves.
    Workspace ws = makeWorkspace();
    ws.profile.callSign = "N0CALL ";
    ws.profile.messageNumber = 7;
    ws.profile.placeOfOrigin = "ANYTOWN OH ";
    ws.header[toElement] = "MARY SAMPLE ";
    ws.header[toAddress] = "12 ELM STREET ";
    ws.header[toCity] = "CENTERVILLE ";
    ws.header[toState] = "OH ";
    ws.header[toZip] = "45000 ";
    ws.header[toPhone] = "513 555 0100 ";
    ws.header[msgPriority] = "R ";
    ws.header[signature] = "BOB ";
    // Ten words in 51 characters: the 10 is the count that appears in the preamble.
    setTextLine(ws, 1, "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY");
    return ws;
}

// 51 characters and 27 blanks make 78, the full width at which a text line enters the record.
const std::string workedExampleLine8 = "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY" + std::string(27, ' ');

TEST(CountCheck, CountsBlankSeparatedRunsPerLine)
{
    struct Case {
        std::vector<std::pair<int, std::string>> lines;
        int words;
    };
    const Case cases[] = {
        {{}, 0},
        {{{1, "HAPPY BIRTHDAY"}}, 2},
        {{{1, "   HAPPY   BIRTHDAY"}}, 2},
        {{{1, std::string(75, ' ') + "END"}}, 1},
        {{{1, std::string(78, 'X')}}, 1},
        {{{1, "FIRST"}, {15, "LAST WORDS"}}, 3},
        {{{1, std::string(77, ' ') + "A"}, {2, "B"}}, 2},  // no word runs across lines
        {{{3, "X, Y. \x01 ?"}}, 4},
    };
    for (const Case& c : cases) {
        Workspace ws = makeWorkspace();
        for (const auto& [n, text] : c.lines) setTextLine(ws, n, text);
        // The first case has no lines at all, so the failure text may not index into the list
        // unasked.
        EXPECT_EQ(countCheck(ws), c.words) << (c.lines.empty() ? "" : c.lines[0].second);
    }
}

TEST(Preamble, JoinsTheTenPiecesWithTheirOwnBlanks)
{
    Workspace ws = workedExample();
    // The clock stands at 09:05:41; the preamble keeps hours and minutes and drops the seconds.
    EXPECT_EQ(buildPreamble(ws, workedExampleClock), "7 R N0CALL  10 ANYTOWN OH 0905z/920314");

    // Unlike the entered fields the prefix has no trailing blank, so the one between ARL and the
    // count comes from the preamble. It is there without a prefix too, hence the two blanks in the
    // worked example.
    ws.profile.arlPrefix = "ARL";
    ws.header[handlingInst] = "HXG ";
    ws.profile.messageNumber = 123;
    // Emptying the only text line brings the count to 0, which is written and not left out.
    setTextLine(ws, 1, "");
    EXPECT_EQ(buildPreamble(ws, workedExampleClock), "123 R HXG N0CALL ARL 0 ANYTOWN OH 0905z/920314");

    ws.profile.messageNumber = 12.5f;
    // An empty precedence takes its blank with it, so the number is followed directly by the
    // handling. The ARL prefix, HXG and the empty text are still set from the step above.
    ws.header[msgPriority] = "";
    EXPECT_EQ(buildPreamble(ws, {946684799, 0}), "12.5 HXG N0CALL ARL 0 ANYTOWN OH 2359z/991231");

    // EMERGENCY is written in full; the field keeps its one letter.
    for (const char* emergency : {"E ", "e "}) {
        // Either case of the letter gives the word, and building the preamble must not write the
        // word back into the field.
        ws.header[msgPriority] = emergency;
        EXPECT_EQ(buildPreamble(ws, {946684799, 0}), "12.5 EMERGENCY HXG N0CALL ARL 0 ANYTOWN OH 2359z/991231");
        EXPECT_EQ(ws.header[msgPriority], emergency);
    }
}

TEST(Preamble, TimeAndDateAreUtcWhateverTheLocalZone)
{
    const char* oldZone = std::getenv("TZ");
    // Copied before setenv runs, which may overwrite the memory getenv pointed to. From here on
    // oldZone only tells whether TZ was set.
    std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "AEST-10", 1);  // ten hours ahead: local date is already the 15th
    tzset();
    // The run takes its time from this console's clock, so setting con.clock sets the time for
    // currentTime and for the preamble built from currentRun().
    ScriptedConsole con;
    con.clock = {700576200, 0};  // 1992-03-14 12:30:00 UTC, 22:30 local
    EXPECT_EQ(currentTime(currentRun()), "12:30:00");
    con.clock = {700590600, 0};  // 16:30 UTC, 02:30 on the 15th local
    Workspace ws = workedExample();
    std::string preamble = buildPreamble(currentRun(), ws);
    // The last 12 characters are time and date. Built from local time they would read
    // 0230z/920315, wrong in both parts.
    EXPECT_EQ(preamble.substr(preamble.size() - 12), "1630z/920314");
    // TZ belongs to the whole process: it is restored, or removed if it was not set before, so
    // that later tests run in the zone they started in.
    oldZone ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

TEST(MessageRecord, WorkedExample)
{
    Workspace ws = workedExample();
    MessageRecord record = buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, workedExampleClock));
    // The route, the notice line and the preamble come first, then the address, the text and the
    // signature. The state appears twice, in the route NTSOH and in the city line, and so does the
    // zip in the first two lines.
    const std::vector<std::string> expected = {
        "ST 45000 @ NTSOH ", "NTS TRAFFIC TO 45000 ", "7 R N0CALL  10 ANYTOWN OH 0905z/920314",
        "MARY SAMPLE ",      "12 ELM STREET ",        "CENTERVILLE OH 45000 ",
        "513 555 0100 ",     workedExampleLine8,      "BOB ",
        "/EX",
    };
    EXPECT_EQ(record.lines, expected);
    EXPECT_FALSE(findRecordFault(record));

    // The preview is made from the finished record, so its extra empty lines at 3, 8 and 10 do not
    // get into what is saved.
    std::vector<std::string> preview = previewLines(record);
    ASSERT_EQ(preview.size(), 13u);
    EXPECT_EQ(preview[3], "");
    EXPECT_EQ(preview[8], "");
    EXPECT_EQ(preview[9], workedExampleLine8);
    EXPECT_EQ(preview[10], "");
    EXPECT_EQ(preview[11], "BOB ");
}

// Fills a text to the 78 columns of a text line. The text may not be longer than that: the
// subtraction is unsigned and would wrap to a huge count.
std::string padded(const std::string& text) { return text + std::string(78 - text.size(), ' '); }

TEST(MessageRecord, EmptyFieldsAndConditionalLines)
{
    Workspace ws = makeWorkspace();
    ws.header[toZip] = "45000 ";
    ws.header[returnCity] = " ";  // emptied in the form: left out
    ws.header[returnPhone] = "555 ";
    setTextLine(ws, 2, "TWO");
    setTextLine(ws, 5, "FIVE");
    // The preamble is handed in as a finished string, so a bare "P" will do; it becomes the third
    // line unchanged.
    MessageRecord record = buildMessageRecord({ws.header, ws.text}, "P");
    // The line "45000 " is city, state and zip with the first two empty. The return phone follows
    // the signature, and the blank return city leaves no line between them.
    const std::vector<std::string> expected = {
        "ST 45000 @ NTS", "NTS TRAFFIC TO 45000 ", "P", "", "", "45000 ", "UNKNOWN ",
        padded("TWO"), padded("FIVE"), "", "555 ", "/EX",
    };
    EXPECT_EQ(record.lines, expected);
    EXPECT_EQ(record.textLines, 2);

    setTextLine(ws, 2, "");
    setTextLine(ws, 5, "");
    // With no text lines the signature moves up to index 10, right behind the two empty lines at 8
    // and 9.
    std::vector<std::string> preview = previewLines(buildMessageRecord({ws.header, ws.text}, "P"));
    EXPECT_EQ(preview[9], "");  // no text: two empty lines in a row before the signature
    EXPECT_EQ(preview[10], "");
}

TEST(MessageRecord, FaultsThatWouldTurnLinesIntoBoardCommands)
{
    struct Case {
        const char* what;
        void (*change)(Workspace&);
        const char* fault;  // the start of the line for row 24; nullptr: saved
    };
    const char* const zip = "Zip code is empty";
    const char* const state = "State is empty";
    const char* const ctrlZ = "Remove the Ctrl-Z";
    const char* const control = "Remove the control character";
    const char* const command = "A line starts with /EX or /AB";
    // Faults are looked for in the finished lines as well as in the fields: the bad byte may come
    // in through the call sign or the place of origin, which reach the record by way of the
    // preamble. Codes 31 and 127 are the edges of the control characters, and 0x80, 0xDB and 0xFF
    // lie beyond them. A zip of "4 " is not empty and falls to the digit rule instead.
    const Case cases[] = {
        {"worked example", [](Workspace&) {}, nullptr},
        {"empty zip", [](Workspace& ws) { ws.header[toZip] = ""; }, zip},
        {"blank zip", [](Workspace& ws) { ws.header[toZip] = "   "; }, zip},
        {"empty zip and state", [](Workspace& ws) { ws.header[toZip] = ws.header[toState] = ""; }, zip},
        {"empty state", [](Workspace& ws) { ws.header[toState] = ""; }, state},
        {"blank state", [](Workspace& ws) { ws.header[toState] = " "; }, state},
        {"short zip, state kept", [](Workspace& ws) { ws.header[toZip] = "4 "; }, "Error: zip 4 is not 5 digits"},
        {"/EX in text", [](Workspace& ws) { setTextLine(ws, 3, "/EX"); }, command},
        {"/ab in text", [](Workspace& ws) { setTextLine(ws, 3, "/ab then more"); }, command},
        {"/Ex addressee", [](Workspace& ws) { ws.header[toElement] = "/Ex "; }, command},
        {"/AB signature", [](Workspace& ws) { ws.header[signature] = "/AB "; }, command},
        {"Ctrl-Z in text", [](Workspace& ws) { setTextLine(ws, 1, "HI \x1a THERE"); }, ctrlZ},
        {"Ctrl-Z in call sign", [](Workspace& ws) { ws.profile.callSign = "N0\x1a "; }, ctrlZ},
        {"line feed in text", [](Workspace& ws) { setTextLine(ws, 2, "HI\n/EX"); }, control},
        {"carriage return in a field", [](Workspace& ws) { ws.header[toCity] = "X\rK 12 "; }, control},
        {"tab in text", [](Workspace& ws) { setTextLine(ws, 1, "YOUR\tNEW"); }, control},
        {"escape in a field", [](Workspace& ws) { ws.header[toAddress] = "\x1b[2J "; }, control},
        {"Ctrl-A in place of origin", [](Workspace& ws) { ws.profile.placeOfOrigin = "X\x01 "; }, control},
        {"code 127 in text", [](Workspace& ws) { setTextLine(ws, 15, "\x7f"); }, control},
        {"code 31 in return phone", [](Workspace& ws) { ws.header[returnPhone] = "\x1f "; }, control},
        {"code page 437 glyphs", [](Workspace& ws) { setTextLine(ws, 1, "\x80\xdb\xff"); }, nullptr},
        {"slash inside a line", [](Workspace& ws) { setTextLine(ws, 1, "AND/EX /AB"); }, nullptr},
        {"other slash command", [](Workspace& ws) { setTextLine(ws, 1, "/E X"); }, nullptr},
        {"slash at line start", [](Workspace& ws) { ws.header[toAddress] = "/ABC"; }, command},
        {"blank before /EX", [](Workspace& ws) { setTextLine(ws, 1, " /EX"); }, nullptr},
    };
    for (const Case& c : cases) {
        Workspace ws = workedExample();
        c.change(ws);
        MessageRecord record = buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, workedExampleClock));
        // The fault is sought after the preamble is built, since some of the cases spoil a field
        // that shows only there.
        const auto fault = findRecordFault(record);
        ASSERT_EQ(fault.has_value(), c.fault != nullptr) << c.what;
        // Nothing more to compare for a message that is accepted; this also guards the
        // dereferences below.
        if (!fault) continue;
        EXPECT_TRUE(fault->starts_with(c.fault)) << c.what << ": " << *fault;
        // The line stands at row 24 from column 20 and must fit there.
        EXPECT_LE(fault->size(), 61u) << c.what;
    }
}

// What the save refuses is exactly what the check of the saved file calls
// an error, and what it warns about the check warns about too.
TEST(MessageRecord, TheSaveAgreesWithTheCheckOfTheSavedFile)
{
    struct Case {
        const char* what;
        void (*change)(Workspace&);
        const char* shown;  // row 24 as the preview opens or after S; nullptr: nothing
    };
    // The null cases matter as much as the errors: BT or AR as a text line, a missing signature, a
    // blank call sign and an OP NOTE in place of the phone must all pass without a word. In the
    // "ARL in figures" case the prefix is set as well, so that the figures are the one thing
    // wrong; without it the missing ARL in the check would be at fault too.
    const Case cases[] = {
        {"worked example", [](Workspace&) {}, nullptr},
        {"precedence Q", [](Workspace& ws) { ws.header[msgPriority] = "Q "; }, "Error: precedence Q is not R, W, P or EMERGENCY"},
        {"zip 4545", [](Workspace& ws) { ws.header[toZip] = "4545 "; }, "Error: zip 4545 is not 5 digits"},
        {"state ZZ", [](Workspace& ws) { ws.header[toState] = "ZZ "; }, "Error: state ZZ is not a state or province code"},
        {"HXB without hours", [](Workspace& ws) { ws.header[handlingInst] = "HXB "; }, "Error: HXB has no number of hours"},
        {"handling 12", [](Workspace& ws) { ws.header[handlingInst] = "12 "; }, "Error: "},
        {"ARL text without ARL", [](Workspace& ws) { setTextLine(ws, 1, "ARL FIFTY BOB"); }, "Error: ARL text, but no ARL in the check"},
        {"ARL in figures", [](Workspace& ws) { ws.profile.arlPrefix = "ARL"; setTextLine(ws, 1, "ARL 50 BOB"); },
         "Error: ARL 50 in figures: write ARL FIFTY"},
        {"ARL check, plain text", [](Workspace& ws) { ws.profile.arlPrefix = "ARL"; }, "Warning: ARL in the check, no ARL text"},
        {"ARL check and text", [](Workspace& ws) { ws.profile.arlPrefix = "ARL"; setTextLine(ws, 1, "ARL FIFTY BOB"); }, nullptr},
        {"no precedence", [](Workspace& ws) { ws.header[msgPriority] = ""; }, "Warning: no precedence: taken as routine"},
        {"precedence E", [](Workspace& ws) { ws.header[msgPriority] = "e "; }, nullptr},
        {"handling HXR", [](Workspace& ws) { ws.header[handlingInst] = "HXR "; }, "Warning: handling HXR is not one of HXA to HXG"},
        {"number 12.5", [](Workspace& ws) { ws.profile.messageNumber = 12.5f; }, "Warning: message number 12.5 is not a whole number"},
        {"zip of another state", [](Workspace& ws) { ws.header[toZip] = "06111 "; }, "Warning: zip 06111 is in CT, not OH (the route @ NTSOH)"},
        {"phone of 7 figures", [](Workspace& ws) { ws.header[toPhone] = "555 0100 "; }, "Warning: phone 555 0100 has 7 figures, not 10"},
        {"return phone of 3 figures", [](Workspace& ws) { ws.header[returnPhone] = "555 "; }, "Warning: phone 555 has 3 figures, not 10"},
        {"lower case", [](Workspace& ws) { ws.header[toCity] = "Centerville "; }, "Warning: lower-case letters"},
        {"X at the end", [](Workspace& ws) { setTextLine(ws, 1, "HAPPY BIRTHDAY X"); }, "Warning: the text ends with X"},
        {"punctuation", [](Workspace& ws) { setTextLine(ws, 1, "HI, BOB."); }, "Warning: text holds , .: letters, figures and / only"},
        {"empty signature", [](Workspace& ws) { ws.header[signature] = ""; }, nullptr},
        {"a text line BT", [](Workspace& ws) { setTextLine(ws, 2, "BT"); }, nullptr},
        {"a text line AR", [](Workspace& ws) { setTextLine(ws, 2, "AR"); ws.header[signature] = ""; }, nullptr},
        {"a note for the address", [](Workspace& ws) { ws.header[toPhone] = "OP NOTE call after 6 "; }, nullptr},
        {"empty call sign", [](Workspace& ws) { ws.profile.callSign = " "; }, nullptr},
        {"call sign of figures", [](Workspace& ws) { ws.profile.callSign = "5 "; }, "Error: "},
    };
    for (const Case& c : cases) {
        Workspace ws = workedExample();
        c.change(ws);
        const MessageRecord record = buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, workedExampleClock));
        const auto fault = findRecordFault(record);
        const auto warning = findRecordWarning(record);
        // The error goes first, as on the screen after a refused save.
        const auto shown = fault ? fault : warning;
        ASSERT_EQ(shown.has_value(), c.shown != nullptr) << c.what << ": " << shown.value_or("");
        if (shown) {
            EXPECT_TRUE(shown->starts_with(c.shown)) << c.what << ": " << *shown;
            EXPECT_LE(shown->size(), faultRowWidth) << c.what;
        }
        std::string bytes;
        // The same CR LF line ends that a save puts into the file, so the check reads what it
        // would find on disk.
        for (const std::string& line : record.lines) bytes += line + "\r\n";
        const MessageFileView file = readMessageFile(bytes);
        const std::vector<Finding> findings = checkMessageFile(file);
        // The check has to reach its verdict from the text alone, since fields and workspace are
        // gone by then. An error in one place and none in the other is a rule that the two do not
        // share.
        EXPECT_EQ(recordHasError(findings, 0), fault.has_value()) << c.what << ": " << fault.value_or("") << "\n"
                                                                  << (findings.empty() ? "" : findings[0].text);
        const bool checkWarns = std::any_of(findings.begin(), findings.end(),
                                            [](const Finding& f) { return f.severity == Severity::warning; });
        // Compared for refused messages too, where the warning is not what `shown` holds.
        EXPECT_EQ(checkWarns, warning.has_value()) << c.what << ": " << warning.value_or("");
    }
}

// Gives each test a scripted console, a directory of its own and an open message file. The order
// of the members counts: file asks dir for its name.
class DisplayTest : public ::testing::Test {
protected:
    ScriptedConsole con;
    ScratchDir dir{"/tmp/tarvo-display-XXXXXX"};
    std::string file = dir.file("MSGS.TXT");

    void SetUp() override
    {
        // A fixed clock makes the time in the preamble 0905z/920314, so whole files can be
        // compared byte for byte.
        con.clock = workedExampleClock;
        openMessageFile(currentRun(), file);
    }

    std::string fileBytes()
    {
        // Closed first, so the bytes are read after the program is done with the file. Call this
        // last: a later save in the same test would find no open file.
        closeMessageFile(currentRun());
        return readBytes(file);
    }
};

TEST_F(DisplayTest, SavingTheWorkedExampleWritesItsTenLines)
{
    Workspace ws = workedExample();
    // A small s does the same as S.
    con.type("s");
    displayMessage(currentRun(), ws);
    // The first line is padded to 78 columns and two more blanks fill the row of 80; the substr
    // changes nothing at this length.
    EXPECT_EQ(ScriptedConsole::row(1), padded("ST 45000 @ NTSOH ").substr(0, 80) + "  ");
    EXPECT_EQ(ScriptedConsole::cells(23, 20, 52), "(S)ave to disk file  (M)ain menu ");
    // The number moves on once the record is saved, so 7 is in the file and 8 is ready for the
    // next message.
    EXPECT_EQ(ws.profile.messageNumber, 8);
    // Ten lines with CR LF and none of the three empty lines that the preview shows.
    EXPECT_EQ(fileBytes(),
              "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n7 R N0CALL  10 ANYTOWN OH 0905z/920314\r\n"
              "MARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\n" +
                  workedExampleLine8 + "\r\nBOB \r\n/EX\r\n");
}

TEST_F(DisplayTest, SavingTwiceNumbersOnAndOtherKeysWriteNothing)
{
    Workspace ws = workedExample();
    ws.profile.messageNumber = 999;
    // One key for each of the three calls below: a save and an M both end displayMessage.
    con.type("SMS");
    displayMessage(currentRun(), ws);
    displayMessage(currentRun(), ws);  // M: back to the menu, nothing written
    displayMessage(currentRun(), ws);
    // 999 and 1000 are used by the two saves. The M in between showed 1000 but did not use it up,
    // so the next number is 1001.
    EXPECT_EQ(ws.profile.messageNumber, 1001);
    std::string bytes = fileBytes();
    EXPECT_NE(bytes.find("\r\n999 R N0CALL"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n1000 R N0CALL"), std::string::npos);
    // 1001 is the number waiting for the next message, so it must not be in the file yet.
    EXPECT_EQ(bytes.find("1001"), std::string::npos);
}

TEST_F(DisplayTest, AFaultyRecordIsNotSavedAndSaysWhy)
{
    Workspace ws = workedExample();
    ws.header[toZip] = "";
    // A refused S leaves the preview open, so a single call takes all three keys, and m is needed
    // to get out.
    con.type("SSm");
    displayMessage(currentRun(), ws);
    // One bell for each refused S.
    EXPECT_EQ(consoleStats(currentRun()).bells, 2);
    EXPECT_EQ(ScriptedConsole::cells(24, 20, 36), "Zip code is empty");
    // A refused save uses up no number and, as the next check shows, writes no byte.
    EXPECT_EQ(ws.profile.messageNumber, 7);
    EXPECT_EQ(fileBytes(), "");
}

// The editor's own ARL check on a plain text is saved, with the check's
// warning shown as the preview opens.
TEST_F(DisplayTest, AWarningShowsAndTheMessageIsSaved)
{
    Workspace ws = workedExample();
    ws.profile.arlPrefix = "ARL";
    con.type("s");
    displayMessage(currentRun(), ws);
    // 38 characters and 23 blanks make 61, the width from column 20 to column 80; comparing the
    // blanks shows that nothing else is left on the row.
    EXPECT_EQ(ScriptedConsole::cells(24, 20, 80), "Warning: ARL in the check, no ARL text" + std::string(23, ' '));
    // Bells are for refusals; a warning is silent and does not hold up the save.
    EXPECT_EQ(consoleStats(currentRun()).bells, 0);
    EXPECT_EQ(ws.profile.messageNumber, 8);
    EXPECT_NE(fileBytes().find("7 R N0CALL ARL 10 ANYTOWN OH"), std::string::npos);
}

TEST_F(DisplayTest, ARefusalReplacesTheWarning)
{
    Workspace ws = workedExample();
    // One field brings an error and the other a warning, so the message has both at once.
    ws.header[msgPriority] = "Q ";
    ws.header[toPhone] = "555 0100 ";
    con.type("m");
    displayMessage(currentRun(), ws);
    // As the preview opens only the warning is shown, although the message would be refused. The
    // fault appears once S is pressed.
    EXPECT_EQ(ScriptedConsole::cells(24, 20, 80), "Warning: phone 555 0100 has 7 figures, not 10" + std::string(16, ' '));
    con.type("Sm");
    displayMessage(currentRun(), ws);
    EXPECT_EQ(consoleStats(currentRun()).bells, 1);
    // The row is compared to its end, 47 + 14 = 61 columns, so no remains of the warning may
    // follow the error.
    EXPECT_EQ(ScriptedConsole::cells(24, 20, 80), "Error: precedence Q is not R, W, P or EMERGENCY" + std::string(14, ' '));
    EXPECT_EQ(ws.profile.messageNumber, 7);
    EXPECT_EQ(fileBytes(), "");
}

TEST_F(DisplayTest, ALongPreviewScrollsAndThePromptStaysAtRow23)
{
    Workspace ws = workedExample();
    // All 15 text lines filled: 24 record lines and three empty ones make the 27 of the preview,
    // and two words a line make the 30 groups of the warning.
    for (int n = 1; n <= 15; ++n) setTextLine(ws, n, "LINE " + std::to_string(n));
    con.type("m");
    displayMessage(currentRun(), ws);
    // 27 preview lines, each ended by a line end: four have scrolled off.
    EXPECT_TRUE(screenIs({
        "MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100", "",
        "LINE 1", "LINE 2", "LINE 3", "LINE 4", "LINE 5", "LINE 6", "LINE 7", "LINE 8",
        "LINE 9", "LINE 10", "LINE 11", "LINE 12", "LINE 13", "LINE 14", "LINE 15", "",
        "BOB",
        "/EX                (S)ave to disk file  (M)ain menu",
        "                   Warning: the text has 30 groups, more than 25", "",
    }));
}

}  // namespace
