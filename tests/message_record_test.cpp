// The record a save appends: its lines from the message's fields, the
// preview's empty lines, and what the save refuses or warns about.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "radiogram/message_record.h"
#include "output/preamble.h"
#include "support/worked_example.h"

namespace {

TEST(MessageRecord, WorkedExample)
{
    Workspace ws = workedExample();
    MessageRecord record = buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, workedExampleClock));
    const std::vector<std::string> expected = {
        "ST 45000 @ NTSOH ", "NTS TRAFFIC TO 45000 ", "7 R N0CALL  10 ANYTOWN OH 0905z/920314",
        "MARY SAMPLE ",      "12 ELM STREET ",        "CENTERVILLE OH 45000 ",
        "513 555 0100 ",     workedExampleLine8,      "BOB ",
        "/EX",
    };
    EXPECT_EQ(record.lines, expected);
    EXPECT_FALSE(findRecordFault(record));

    std::vector<std::string> preview = previewLines(record);
    ASSERT_EQ(preview.size(), 13u);
    EXPECT_EQ(preview[3], "");
    EXPECT_EQ(preview[8], "");
    EXPECT_EQ(preview[9], workedExampleLine8);
    EXPECT_EQ(preview[10], "");
    EXPECT_EQ(preview[11], "BOB ");
}

TEST(MessageRecord, EmptyFieldsAndConditionalLines)
{
    Workspace ws = makeWorkspace();
    ws.header[toZip] = "45000 ";
    ws.header[returnCity] = " ";  // emptied in the form: left out
    ws.header[returnPhone] = "555 ";
    setTextLine(ws, 2, "TWO");
    setTextLine(ws, 5, "FIVE");
    MessageRecord record = buildMessageRecord({ws.header, ws.text}, "P");
    const std::vector<std::string> expected = {
        "ST 45000 @ NTS", "NTS TRAFFIC TO 45000 ", "P", "", "", "45000 ", "UNKNOWN ",
        padded("TWO"), padded("FIVE"), "", "555 ", "/EX",
    };
    EXPECT_EQ(record.lines, expected);
    EXPECT_EQ(record.textLines, 2);

    setTextLine(ws, 2, "");
    setTextLine(ws, 5, "");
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
        const auto fault = findRecordFault(record);
        ASSERT_EQ(fault.has_value(), c.fault != nullptr) << c.what;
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
    const Case cases[] = {
        {"worked example", [](Workspace&) {}, nullptr},
        {"precedence Q", [](Workspace& ws) { ws.header[msgPriority] = "Q "; }, "Error: precedence Q is not R, W, P or EMERGENCY"},
        {"zip 4545", [](Workspace& ws) { ws.header[toZip] = "4545 "; }, "Error: zip 4545 is not 5 digits"},
        {"state ZZ", [](Workspace& ws) { ws.header[toState] = "ZZ "; }, "Error: state ZZ is not a state or province code"},
        {"HXB without hours", [](Workspace& ws) { ws.header[handlingInst] = "HXB "; }, "Error: HXB has no number of hours"},
        {"handling 12", [](Workspace& ws) { ws.header[handlingInst] = "12 "; }, "Error: "},
        // The check carries ARL exactly when the text holds an ARL text.
        {"ARL text, habit N", [](Workspace& ws) { setTextLine(ws, 1, "ARL FIFTY BOB"); }, nullptr},
        {"plain text, habit Y", [](Workspace& ws) { ws.profile.arlPrefix = "ARL"; }, nullptr},
        {"ARL text, habit Y", [](Workspace& ws) { ws.profile.arlPrefix = "ARL"; setTextLine(ws, 1, "ARL FIFTY BOB"); }, nullptr},
        {"ARL in figures", [](Workspace& ws) { setTextLine(ws, 1, "ARL 50 BOB"); }, "Error: ARL 50 in figures: write ARL FIFTY"},
        {"ARL not in the list", [](Workspace& ws) { setTextLine(ws, 1, "ARL NINETY NINE"); }, "Error: ARL NINETY NINE is not in the ARL list"},
        {"ARL hyphenated", [](Workspace& ws) { setTextLine(ws, 1, "ARL FIFTY-SIX DEGREE"); }, "Error: ARL FIFTY-SIX: write ARL FIFTY SIX"},
        {"ARL fill-ins missing", [](Workspace& ws) { setTextLine(ws, 1, "ARL SIXTY SEVEN X LOVE"); },
         "Warning: ARL SIXTY SEVEN has no fill-in after it"},
        {"ARL fill-ins given", [](Workspace& ws) { setTextLine(ws, 1, "ARL SIXTY SEVEN 12 NO SUCH STREET X LOVE"); }, nullptr},
        {"drill", [](Workspace& ws) { ws.header[msgPriority] = "TEST R "; }, nullptr},
        {"two handling codes", [](Workspace& ws) { ws.header[handlingInst] = "HXB12 HXC "; }, nullptr},
        {"hours apart", [](Workspace& ws) { ws.header[handlingInst] = "HXB 12 "; }, nullptr},
        {"HXG and HXC", [](Workspace& ws) { ws.header[handlingInst] = "HXG HXC "; }, nullptr},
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
        {"call sign with blanks", [](Workspace& ws) { ws.profile.callSign = "HO $TERM N0CALL "; },
         "Error: station of origin HO $TERM N0CALL is not a call sign"},
        // Lines the check reads as the send line of another message.
        {"a text line ST 99999 @ NTSCA", [](Workspace& ws) { setTextLine(ws, 2, "ST 99999 @ NTSCA"); },
         "Error: the message has no /EX before the next send line"},
        {"an address st 45000 @ ntsoh", [](Workspace& ws) { ws.header[toAddress] = "st 45000 @ ntsoh "; },
         "Error: the message has no /EX before the next send line"},
        {"an addressee SB ALL @ WW", [](Workspace& ws) { ws.header[toElement] = "SB ALL @ WW "; },
         "Error: the message has no /EX before the next send line"},
        {"a town ST LOUIS MO", [](Workspace& ws) { setTextLine(ws, 2, "ST LOUIS MO"); }, nullptr},
    };
    for (const Case& c : cases) {
        Workspace ws = workedExample();
        c.change(ws);
        const MessageRecord record = buildMessageRecord({ws.header, ws.text}, buildPreamble(ws, workedExampleClock));
        const auto fault = findRecordFault(record);
        const auto warning = findRecordWarning(record);
        const auto shown = fault ? fault : warning;
        ASSERT_EQ(shown.has_value(), c.shown != nullptr) << c.what << ": " << shown.value_or("");
        if (shown) {
            EXPECT_TRUE(shown->starts_with(c.shown)) << c.what << ": " << *shown;
            EXPECT_LE(shown->size(), faultRowWidth) << c.what;
        }
        std::string bytes;
        for (const std::string& line : record.lines) bytes += line + "\r\n";
        const MessageFileView file = readMessageFile(bytes);
        const std::vector<Finding> findings = checkMessageFile(file);
        EXPECT_EQ(recordHasError(findings, 0), fault.has_value()) << c.what << ": " << fault.value_or("") << "\n"
                                                                  << (findings.empty() ? "" : findings[0].text);
        const bool checkWarns = std::any_of(findings.begin(), findings.end(),
                                            [](const Finding& f) { return f.severity == Severity::warning; });
        EXPECT_EQ(checkWarns, warning.has_value()) << c.what << ": " << warning.value_or("");
    }
}

// The preview's warning row: the first warning and how many more, in the
// 61 columns of row 24; the first is cut at a word to leave room.
TEST(MessageRecord, WarningRowCountsTheOthers)
{
    const std::string phone = "Warning: phone 555 0100 has 7 figures, not 10";
    const std::string zip = "Warning: zip 06111 is in CT, not OH (the route @ NTSOH)";
    struct Case {
        std::vector<std::string> warnings;
        std::string row;
    };
    const Case cases[] = {
        {{}, ""},
        {{zip}, zip},
        {{"Warning: lower-case letters", phone}, "Warning: lower-case letters; 1 more in tarvo check"},
        {{phone, zip, zip}, "Warning: phone 555 0100 has 7 figures; 2 more in tarvo check"},
        {{zip, phone}, "Warning: zip 06111 is in CT, not OH; 1 more in tarvo check"},
        {{"Warning: " + std::string(60, 'X'), zip}, "Warning: " + std::string(29, 'X') + "; 1 more in tarvo check"},
    };
    for (const Case& c : cases) {
        const std::string row = warningRow(c.warnings);
        EXPECT_EQ(row, c.row);
        EXPECT_LE(row.size(), faultRowWidth) << row;
    }
}

}  // namespace
