// The message file reader and its rules, on the worked example and on one
// fault at a time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reading/message_reader.h"
#include "reading/message_rules.h"

namespace {

using Lines = std::vector<std::string>;

const std::string workedText = "HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY" + std::string(27, ' ');

// The worked example as the program saves it, and the log-off line.
Lines workedExample()
{
    return {"ST 45000 @ NTSOH ", "NTS TRAFFIC TO 45000 ", "7 R N0CALL  10 ANYTOWN OH 0905z/920314",
            "MARY SAMPLE ", "12 ELM STREET ", "CENTERVILLE OH 45000 ", "513 555 0100 ", workedText,
            "BOB ", "/EX", "B"};
}

// The worked example record without the log-off line.
Lines workedRecord()
{
    Lines lines = workedExample();
    lines.pop_back();
    return lines;
}

// A text line as the program stores it: 78 characters.
std::string textLine(const std::string& text)
{
    return text + std::string(text.size() < 78 ? 78 - text.size() : 0, ' ');
}

std::string fileOf(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The worked example with line `number` (counted from 1) replaced.
Lines withLine(int number, const std::string& text, Lines lines = workedExample())
{
    lines[static_cast<std::size_t>(number - 1)] = text;
    return lines;
}

Lines withPreamble(const std::string& preamble) { return withLine(3, preamble); }

// The worked example with another text and the check that matches it.
Lines withText(const std::string& text, int groups)
{
    Lines lines = withLine(8, textLine(text));
    lines[2] = "7 R N0CALL  " + std::to_string(groups) + " ANYTOWN OH 0905z/920314";
    return lines;
}

// Records as traffic handlers write them by hand and relaying stations
// pass them on, each with its check right for its text.

// "NR" before the number, a date without a time, BT around the text and
// a closing AR.
Lines handWritten(const std::string& preamble = "NR 945 R N2XYZ 5 BUTLER NJ OCT 22")
{
    return {"ST 16001 @ NTSPA", "NTS TRAFFIC TO 16001", preamble, "JANE DOE", "12 MAIN STREET", "BUTLER PA 16001",
            "724 555 0199", "BT", "HAPPY ANNIVERSARY TO YOU BOTH", "BT", "GRANDMA AND GRANDPA", "AR", "/EX"};
}

// "-bt-" in lower case, an operator's note after the address and after the
// signature, AR N at the end.
Lines withNotes(const std::string& preamble = "NR 12 P HXG W1AW 4 NEWINGTON CT 1830Z JUL 1")
{
    return {"ST 06111 @ NTSCT", "NTS TRAFFIC TO 06111", preamble, "JOHN SAMPLE", "225 MAIN STREET",
            "NEWINGTON CT 06111", "860 555 0100", "OP NOTE CALL AFTER 6 PM", "-bt-", "FIELD DAY REPORT RECEIVED",
            "-bt-", "ANN W1XYZ", "Operator's note: relayed via 3RN", "AR N", "/EX"};
}

// The program's own layout as a relaying station saves it: the check as
// received and as counted, notes after the address and the signature.
Lines relayed(const std::string& preamble = "NR 945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1")
{
    return {"ST 45000 @ NTSOH ", "NTS TRAFFIC TO 45000 ", preamble, "MARY SAMPLE ", "12 ELM STREET ",
            "CENTERVILLE OH 45000 ", "513 555 0100 ", "OP NOTE RCVD W3ABC 1845Z",
            textLine("ROADS CLOSED NORTH OF TOWN X ALL ARE SAFE"), "BOB ", "OP NOTE RELAYED TO N8XYZ 1900Z", "/EX"};
}

struct Expected {
    int line;
    Severity severity;
    std::string fragment;  // a part of the finding's text
};

std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings)
        text += std::to_string(f.line) + (f.severity == Severity::error ? " error: " : " warning: ") + f.text + "\n";
    return text;
}

void expectFindings(const std::string& bytes, const std::vector<Expected>& expected, const std::string& name)
{
    const MessageFileView file = readMessageFile(bytes);
    const std::vector<Finding> findings = checkMessageFile(file);
    ASSERT_EQ(findings.size(), expected.size()) << name << "\n" << describe(findings);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(findings[i].line, expected[i].line) << name << "\n" << describe(findings);
        EXPECT_EQ(findings[i].severity, expected[i].severity) << name << "\n" << describe(findings);
        EXPECT_NE(findings[i].text.find(expected[i].fragment), std::string::npos) << name << "\n" << describe(findings);
    }
}

constexpr Severity E = Severity::error;
constexpr Severity W = Severity::warning;

TEST(CheckRules, OneFaultGivesItsFinding)
{
    const Lines otherRecord =
        withLine(3, "8 R N0CALL  10 ANYTOWN OH 0906z/920314", withLine(4, "JOHN SAMPLE ", workedRecord()));
    const Lines noEnd = [] {
        Lines lines = workedRecord();
        lines.pop_back();
        return lines;
    }();
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"zip of 4 digits", fileOf(withLine(1, "ST 4500 @ NTSOH ")), {{1, E, "zip 4500 is not 5 digits: the board refuses"}}},
        {"ZIP+4", fileOf(withLine(1, "ST 45000-1234 @ NTSOH ")), {{1, E, "zip 45000-1234 is not 5 digits"}}},
        {"empty zip", fileOf(withLine(1, "ST @ NTSOH")), {{1, E, "zip is empty"}}},
        {"empty state", fileOf(withLine(1, "ST 45000 @ NTS")), {{1, E, "state is empty"}}},
        {"unknown state", fileOf(withLine(1, "ST 45000 @ NTSXY ")), {{1, E, "state XY is not a US state"}}},
        {"no route", fileOf(withLine(1, "ST 45000 ")), {{1, E, "no @ NTS route"}}},
        {"/EX inside", fileOf(withLine(5, "/EXIT 12 ELM STREET ")), {{5, E, "line begins /EX: the board ends the message here"}}},
        {"/ab inside", fileOf(withLine(5, "/ab 12 ELM STREET ")),
         {{5, E, "line begins /ab: the board cancels"}, {5, W, "lower-case"}}},
        {"Ctrl-Z", fileOf(withLine(4, "MARY\x1aSAMPLE ")), {{4, E, "Ctrl-Z (byte 0x1A)"}}},
        {"bell byte", fileOf(withLine(4, "MARY\aSAMPLE ")), {{4, E, "control byte 0x07"}}},
        {"no /EX before the end", fileOf(noEnd), {{1, E, "no /EX before the end of the file"}}},
        {"no /EX before the next send line", fileOf(concat(noEnd, otherRecord)), {{1, E, "no /EX before the next send line"}}},
        {"no line end", fileOf(workedExample()).substr(0, fileOf(workedExample()).size() - 2), {{11, E, "no line end"}}},
        {"log-off before a record", fileOf(concat(workedExample(), otherRecord)), {{11, E, "log-off line B before later messages"}}},
        {"BYE before a record", fileOf(concat(withLine(11, "bye"), otherRecord)), {{11, E, "log-off line bye before"}}},
        {"empty subject", fileOf(withLine(2, " ")), {{2, E, "subject is empty"}}},
        {"long subject", fileOf(withLine(2, "NTS TRAFFIC TO 45000 " + std::string(40, 'A'))), {{2, E, "subject is 61 characters"}}},
        {"wrong check", fileOf(withPreamble("7 R N0CALL  9 ANYTOWN OH 0905z/920314")), {{3, E, "check 9 but the text has 10 groups"}}},
        {"no check", fileOf(withPreamble("7 R N0CALL ANYTOWN OH 0905z/920314")), {{3, E, "no check"}}},
        {"absurd check", fileOf(withPreamble("7 R N0CALL 12345678901 ANYTOWN OH 0905z/920314")), {{3, E, "far too long"}}},
        {"ARL check, no ARL text", fileOf(withPreamble("7 R N0CALL ARL 10 ANYTOWN OH 0905z/920314")),
         {{3, W, "the check has ARL but the text has no ARL text"}}},
        {"ARL text, no ARL check", fileOf(withText("ARL FORTY SIX BOB", 4)), {{3, E, "the check has no ARL"}}},
        {"ARL number in figures",
         fileOf(withLine(3, "7 R N0CALL ARL 2 ANYTOWN OH 0905z/920314", withText("ARL 3", 2))),
         {{8, E, "ARL 3 is written in figures: the receiving operator misreads it; write ARL THREE"}}},
        // The ARL texts against the list, and the check and station that are not what they should be.
        {"ARL not in the list", fileOf(withLine(3, "7 R N0CALL ARL 3 ANYTOWN OH 0905z/920314", withText("ARL NINETY NINE", 3))),
         {{8, E, "ARL NINETY NINE is not in the ARL list"}}},
        {"ARL in a gap of the list", fileOf(withLine(3, "7 R N0CALL ARL 3 ANYTOWN OH 0905z/920314", withText("ARL THIRTY BOB", 3))),
         {{8, E, "ARL THIRTY is not in the ARL list"}}},
        {"ARL fill-ins missing before X", fileOf(withLine(3, "7 R N0CALL ARL 6 ANYTOWN OH 0905z/920314", withText("ARL SIXTY SEVEN X LOVE BOB", 6))),
         {{8, W, "ARL SIXTY SEVEN takes 2 fill-ins after its number and has none"}}},
        {"ARL fill-in missing at the end", fileOf(withLine(3, "7 R N0CALL ARL 3 ANYTOWN OH 0905z/920314", withText("ARL SIXTY FOUR", 3))),
         {{8, W, "ARL SIXTY FOUR takes 1 fill-in"}}},
        {"ARL number hyphenated", fileOf(withText("ARL FIFTY-SIX NEW JOB", 4)), {{8, E, "write ARL FIFTY SIX"}, {8, W, "text holds -"}}},
        {"check ARL and count joined", fileOf(withLine(3, "7 R N0CALL ARL4 ANYTOWN OH 0905Z JUL 20", withText("ARL FORTY SIX BOB", 4))),
         {{3, E, "check ARL4 is not written as a check"}}},
        {"check ARL-count", fileOf(withLine(3, "7 R N0CALL ARL-4 ANYTOWN OH 0905Z JUL 20", withText("ARL FORTY SIX BOB", 4))),
         {{3, E, "check ARL-4 is not written as a check: ARL and the count are two words; write ARL 4"}}},
        {"call sign with blanks", fileOf(withPreamble("7 R HO $TERM N0CALL  10 ANYTOWN OH 0905z/920314")),
         {{3, E, "station of origin HO $TERM N0CALL has a blank"}}},
        {"call sign with a hyphen", fileOf(withPreamble("7 R HXG N0-CALL  10 ANYTOWN OH 0905z/920314")),
         {{3, E, "station of origin N0-CALL holds a character other than"}}},
        {"no place, time or date", fileOf(withPreamble("7 R N0CALL 10")),
         {{3, W, "the preamble has no place of origin"}, {3, W, "the preamble has no date filed"}}},
        {"unknown precedence", fileOf(withPreamble("7 Q N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, E, "precedence Q is not R, W, P, E"}}},
        {"no precedence", fileOf(withPreamble("7 N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, W, "no precedence"}}},
        {"precedence E", fileOf(withPreamble("7 E N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, W, "EMERGENCY is never abbreviated"}}},
        {"handling HXZ", fileOf(withPreamble("7 R HXZ N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, W, "handling HXZ is not one of HXA to HXG"}}},
        {"handling HXR, number kept", fileOf(withPreamble("7 R HXRB N0CALL  10 ANYTOWN OH 0905z/920314")),
         {{3, W, "handling HXR is not one of"}, {3, E, "HXB has no number of hours"}}},
        {"fraction of a number", fileOf(withPreamble("12.5 R N0CALL  10 ANYTOWN OH 0905z/920314")),
         {{3, W, "message number 12.5 is not a whole number"}}},
        {"same number twice", fileOf(concat(workedRecord(), withLine(4, "JOHN SAMPLE ", workedExample()))),
         {{13, W, "the message at line 1 has the same number from the same station"}}},
        {"no time of day", fileOf(withPreamble("7 R N0CALL  10 ANYTOWN OH 2575z/920314")), {{3, W, "time filed 2575z is not a time of day"}}},
        {"no date", fileOf(withPreamble("7 R N0CALL  10 ANYTOWN OH 0905Z TOMORROW")), {{3, W, "date TOMORROW is not a date"}}},
        {"zip of another state than the route", fileOf(withLine(1, "ST 06111 @ NTSMO ")),
         {{1, W, "zip 06111 is in CT, not MO (the route @ NTSMO)"}}},
        {"zip of another state than the address", fileOf(withLine(6, "HARTFORD CT 45000 ")),
         {{1, W, "zip 45000 is in OH, not CT (the address)"}}},
        {"NR and BT, check counting AR", fileOf(handWritten("NR 945 R N2XYZ 6 BUTLER NJ OCT 22")), {{3, E, "check 6 but the text has 5 groups"}}},
        {"notes, check counting them", fileOf(withNotes("NR 12 P HXG W1AW 9 NEWINGTON CT 1830Z JUL 1")),
         {{3, E, "check 9 but the text has 4 groups"}}},
        {"corrected check, still wrong", fileOf(relayed("NR 945 EMERGENCY HXB12 N2XYZ 9/10 BUTLER NJ 1830Z JUL 1")),
         {{3, E, "check 9/10 but the text has 9 groups"}}},
        {"corrected ARL check, no ARL text", fileOf(relayed("945 R N2XYZ 9/ARL 9 BUTLER NJ 1830Z JUL 1")),
         {{3, W, "the check has ARL but the text has no ARL text"}}},
        {"Canadian route, zip in Ohio", fileOf(withLine(1, "ST 45000 @ NTSON ")), {{1, W, "zip 45000 is in OH, not ON"}}},
        {"HXB without hours", fileOf(withPreamble("7 R HXB N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, E, "HXB has no number of hours"}}},
        {"HXF without date", fileOf(withPreamble("7 R HXF N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, E, "HXF has no date"}}},
        {"HXC with a number", fileOf(withPreamble("7 R HXC5 N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, E, "HXC takes no number"}}},
        {"HXBF, B without hours", fileOf(withPreamble("7 R HXBF0713 N0CALL  10 ANYTOWN OH 0905z/920314")), {{3, E, "HXB has no number"}}},
        {"26 groups", fileOf(withText("A B C D E F G H I J K L M N O P Q R S T U V W Y Z BOB", 26)), {{8, W, "26 groups, more than 25"}}},
        {"X last", fileOf(withText("HAPPY BIRTHDAY X", 3)), {{8, W, "ends with X"}}},
        {"punctuation", fileOf(withText("HAPPY BIRTHDAY. ALL THE BEST? 73", 6)), {{8, W, "text holds . ?: NTS text has letters"}}},
        {"lower case", fileOf(withLine(4, "Mary SAMPLE ")), {{4, W, "lower-case letters"}}},
        {"a code-page byte written before", fileOf(withText("REN\x90 SAMPL\x9b", 2)), {{8, W, "text holds \\x90 \\x9B: NTS text"}}},
        {"phone of 7 figures", fileOf(withLine(7, "555 0100 ")), {{7, W, "phone 555 0100 has 7 figures, not 10"}}},
        {"double save", fileOf(concat(workedRecord(), withLine(3, "8 R N0CALL  10 ANYTOWN OH 0906z/920314", workedExample()))),
         {{11, W, "same addressee and text as the message at line 1"}}},
        {"command outside", fileOf(concat(workedRecord(), {"K 12", "B"})), {{11, E, "the board runs \"K 12\" as a command"}}},
        {"blank line outside", fileOf(concat(workedRecord(), {"", "B"})), {{11, W, "empty line outside a message"}}},
        {"escape in a stray line", fileOf(concat(workedRecord(), {"\x1b]0;X\a"})),
         {{11, E, "runs \"\\x1B]0;X\\x07\" as a command"}}},
    };
    for (const Case& c : cases) expectFindings(c.bytes, c.expected, c.name);
}

TEST(CheckRules, CleanRecordsGiveNoFinding)
{
    const Lines arl = withLine(3, "7 R N0CALL ARL 4 ANYTOWN OH 0905z/920314", withText("ARL FORTY SIX BOB", 4));
    const std::pair<std::string, Lines> cases[] = {
        {"worked example", workedExample()},
        {"without log-off", workedRecord()},
        {"hierarchical route", withLine(1, "ST 45000 @ NTSOH.USA.NOAM $7_N0CALL")},
        {"test precedence", withPreamble("7 TEST R N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"emergency", withPreamble("7 EMERGENCY N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"HXB with hours", withPreamble("7 R HXB6 N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"HXB, hours apart", withPreamble("7 R HXB 6 N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"HXA without miles", withPreamble("7 R HXA N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"HXCE joined", withPreamble("7 R HXCE N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"hand-made time and date", withPreamble("7 R N0CALL 10 ANYTOWN OH 0905Z JUL 13")},
        {"ARL check and text", arl},
        {"unknown phone", withLine(7, "UNKNOWN ")},
        {"empty call sign", withPreamble("7 R   10 ANYTOWN OH 0905z/920314")},
        {"town ST LOUIS", withLine(1, "ST 63101 @ NTSMO ", withLine(6, "ST LOUIS MO 63101 "))},
        {"two messages, log-off last",
         concat(workedRecord(), withLine(3, "8 R N0CALL  10 ANYTOWN OH 0905z/920314", withLine(4, "JOHN SAMPLE ")))},
        {"Fishers Island, NY, by a Connecticut zip", withLine(1, "ST 06390 @ NTSNY ", withLine(6, "FISHERS ISLAND NY 06390 "))},
        {"handling with figures", withPreamble("7 R HXA50 N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"handling and hours apart", withPreamble("7 P HXB 12 N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"two handling codes", withPreamble("7 R HXB12 HXC N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"HXG and HXC", withPreamble("7 R HXG HXC N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"hours apart, then a code", withPreamble("7 TEST P HXB 24 HXC N0CALL  10 ANYTOWN OH 0905z/920314")},
        {"ARL with its fill-ins", withLine(3, "7 R N0CALL ARL 10 ANYTOWN OH 0905z/920314",
                                           withText("ARL SIXTY SEVEN 12 NO SUCH ADDRESS X LOVE BOB", 10))},
        {"ARL FORTY SEVEN filled, two ARL texts", withLine(3, "7 R N0CALL ARL 10 ANYTOWN OH 0905z/920314",
                                                          withText("ARL FORTY SEVEN 12 W1AW JULY 4 1830 ARL FIFTY", 10))},
        {"handler's date", withPreamble("7 R N0CALL 10 ANYTOWN OH 0045Z 9-18-89")},
        {"date without a time", withPreamble("7 R N0CALL 10 ANYTOWN OH DEC 25")},
        {"NR and BT, AR", handWritten()},
        {"-bt-, notes, AR N", withNotes()},
        {"relayed, corrected check", relayed()},
        {"relayed, NR joined, TEST", relayed("NR945 TEST R N2XYZ 9 BUTLER NJ 1830Z JUL 1")},
        {"relayed, ARL check corrected", withLine(9, textLine("ARL FIFTY ROADS CLOSED ALL SAFE X WILL CALL"),
                                                  relayed("945 R N2XYZ ARL 8/ARL 9 BUTLER NJ 0045Z 9-18-89"))},
        {"relayed, ARL added by the correction", withLine(9, textLine("ARL FIFTY ROADS CLOSED ALL SAFE X WILL CALL"),
                                                          relayed("945 R N2XYZ 9/ARL 9 BUTLER NJ 1830Z JUL 1"))},
        {"personal message", {"SP W1AW @ W1AW", "Hello", "See you at 8 on Sunday, thanks for the QSO.", "73 Bob", "/EX"}},
    };
    for (const auto& [name, lines] : cases) expectFindings(fileOf(lines), {}, name);
}

// Traffic as boards deliver it and handlers write it: each record reads
// clean, its addressee ends where it should and its text has the groups
// of its check.
TEST(CheckRules, HandlersLayoutsReadCleanWithTheirCount)
{
    const Lines address = {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100"};
    const auto record = [](const Lines& head, const Lines& address, const Lines& rest) {
        return concat(concat(concat({"ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000"}, head), address), rest);
    };
    const Lines text = {"HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY", "BOB", "/EX"};
    const std::string preamble = "7 R N0CALL 10 ANYTOWN OH 0905Z JUL 13";
    struct Case {
        std::string name;
        Lines lines;
        std::size_t addresseeLines;
        std::size_t boardLines;
    };
    const Case cases[] = {
        {"R: lines", record({"R:270102/1530Z @:N0CALL.#OH.USA.NOAM #:1234 Z:45000", "R:270102/1529Z @:W1AW.#CT.USA.NOAM", preamble},
                            address, text), 4, 2},
        {"R: lines and a blank line", record({"R:270102/1530Z 1234@N0CALL.#OH.USA.NOAM", "", preamble}, address, text), 4, 1},
        {"a blank line after the subject", record({"", preamble}, address, text), 4, 0},
        {"text not padded", record({preamble}, address, text), 4, 0},
        {"apartment line", record({preamble}, {"MARY SAMPLE", "APT 4B", "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100"}, text), 5, 0},
        {"c/o line, padded text", record({preamble}, {"MARY SAMPLE", "C/O JOHN SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000", "UNKNOWN"},
                                         {textLine("HAPPY BIRTHDAY X ALL THE BEST FROM THE WHOLE FAMILY"), "BOB", "/EX"}), 5, 0},
        {"three lines, no phone", record({"7 R N0CALL 6 ANYTOWN OH 0905Z JUL 13"}, {"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000"},
                                         {"HAPPY BIRTHDAY X LOVE TO ALL", "BOB", "/EX"}), 3, 0},
        {"BT form", record({preamble}, address, {"BT", "HAPPY BIRTHDAY X ALL THE BEST", "FROM THE WHOLE FAMILY", "BT", "BOB", "AR", "/EX"}), 4, 0},
        {"two HX codes", record({"7 R HXB12 HXC N0CALL 10 ANYTOWN OH 0905Z JUL 13"}, address, text), 4, 0},
        {"HXB 12 apart", record({"7 R HXB 12 N0CALL 10 ANYTOWN OH 0905Z JUL 13"}, address, text), 4, 0},
    };
    for (const Case& c : cases) {
        expectFindings(fileOf(c.lines), {}, c.name);
        const std::string bytes = fileOf(c.lines);
        const MessageFileView file = readMessageFile(bytes);
        ASSERT_EQ(file.records.size(), 1u) << c.name;
        const FileRecord& read = file.records[0];
        EXPECT_EQ(read.addressee.count, c.addresseeLines) << c.name;
        EXPECT_EQ(read.boardLines.count, c.boardLines) << c.name;
        EXPECT_EQ(read.preamble.number, "7") << c.name;
    }
}

TEST(MessageReader, WorkedExampleRecordAndLogOff)
{
    const std::string bytes = fileOf(workedExample());
    const MessageFileView file = readMessageFile(bytes);
    ASSERT_EQ(file.items.size(), 2u);
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.lineCount, 11);

    const FileItem& logOff = file.items[1];
    EXPECT_EQ(logOff.kind, ItemKind::logOff);
    EXPECT_EQ(logOff.firstLine, 11);
    EXPECT_EQ(bytes.substr(logOff.begin, logOff.end - logOff.begin), "B\r\n");

    const FileRecord& r = file.records[0];
    EXPECT_EQ(file.items[0].kind, ItemKind::record);
    EXPECT_EQ(r.firstLine, 1);
    EXPECT_EQ(r.lastLine, 10);
    EXPECT_EQ(bytes.substr(r.begin, r.end - r.begin), fileOf(workedRecord()));
    EXPECT_TRUE(r.hasEnd);
    EXPECT_EQ(r.send.command, "ST");
    EXPECT_EQ(r.send.to, "45000");
    EXPECT_EQ(r.send.route, "NTSOH");
    EXPECT_EQ(r.send.state, "OH");
    EXPECT_FALSE(r.send.hasBulletinId);
    EXPECT_EQ(r.subject, "NTS TRAFFIC TO 45000 ");
    const Preamble& p = r.preamble;
    EXPECT_EQ(p.number, "7");
    EXPECT_EQ(p.precedence, "R");
    EXPECT_EQ(p.handling, "");
    EXPECT_EQ(p.station, "N0CALL");
    EXPECT_FALSE(p.arl);
    EXPECT_EQ(p.check, 10);
    EXPECT_EQ(p.place, "ANYTOWN OH");
    EXPECT_EQ(p.time, "0905z");
    EXPECT_EQ(p.date, "920314");
    EXPECT_EQ(linesOf(r, r.addressee).front().number, 4);
    EXPECT_EQ(r.addressee.count, 4u);
    ASSERT_EQ(r.text.count, 1u);
    EXPECT_EQ(linesOf(r, r.text)[0].text, workedText);
    ASSERT_EQ(r.signature.count, 1u);
    EXPECT_EQ(linesOf(r, r.signature)[0].number, 9);
    EXPECT_EQ(r.returnLines.count, 0u);
}

// Other programs write other send commands, "BT" between the parts, the
// handling number apart and the date in words, and LF line ends.
TEST(MessageReader, HandMadeRecordByItsStructure)
{
    const std::string bytes =
        "SP 06111 @ NTSCT.USA.NOAM $12_W1AW\n"
        "QTC 1 NEWINGTON\n"
        "12 P HXB 6 W1AW ARL 3 NEWINGTON CT 0905Z JUL 13\n"
        "JOHN SAMPLE\n"
        "225 MAIN STREET\n"
        "NEWINGTON CT 06111\n"
        "BT\n"
        "ARL FIFTY\n"
        "\n"
        "THANKS\n"
        "BT\n"
        "ANN\n"
        "12 OAK ROAD\n"
        "/ex\n";
    const MessageFileView file = readMessageFile(bytes);
    ASSERT_EQ(file.records.size(), 1u);
    const FileRecord& r = file.records[0];
    EXPECT_TRUE(r.hasEnd);
    EXPECT_EQ(r.send.command, "SP");
    EXPECT_EQ(r.send.to, "06111");
    EXPECT_EQ(r.send.state, "CT");
    EXPECT_EQ(r.send.bulletinId, "12_W1AW");
    EXPECT_EQ(r.preamble.precedence, "P");
    EXPECT_EQ(r.preamble.handling, "HXB 6");
    EXPECT_EQ(r.preamble.station, "W1AW");
    EXPECT_TRUE(r.preamble.arl);
    EXPECT_EQ(r.preamble.check, 3);
    EXPECT_EQ(r.preamble.place, "NEWINGTON CT");
    EXPECT_EQ(r.preamble.time, "0905Z");
    EXPECT_EQ(r.preamble.date, "JUL 13");
    EXPECT_EQ(r.addressee.count, 3u);
    EXPECT_EQ(r.text.count, 3u);
    EXPECT_EQ(linesOf(r, r.signature)[0].text, "ANN");
    EXPECT_EQ(linesOf(r, r.returnLines)[0].text, "12 OAK ROAD");
    EXPECT_EQ(r.lines.front().ending, LineEnd::lf);
    EXPECT_TRUE(checkMessageFile(file).empty()) << describe(checkMessageFile(file));
}

// The preamble's parts in the layouts handlers and relaying stations write.
TEST(MessageReader, PreambleForms)
{
    struct Case {
        const char* line;
        const char* number;
        const char* precedence;
        const char* handling;
        const char* station;
        const char* checkText;
        std::optional<int> check;
        bool arl;
        const char* place;
        const char* time;
        const char* date;
    };
    const Case cases[] = {
        {"7 R HXG N0CALL ARL 9 ANYTOWN OH 0905z/920314", "7", "R", "HXG", "N0CALL", "ARL 9", 9, true, "ANYTOWN OH", "0905z", "920314"},
        {"NR 945 R N2XYZ 5 BUTLER NJ OCT 22", "945", "R", "", "N2XYZ", "5", 5, false, "BUTLER NJ", "", "OCT 22"},
        {"NR945 EMERGENCY HXB12 N2XYZ 10/9 BUTLER NJ 1830Z JUL 1", "945", "EMERGENCY", "HXB12", "N2XYZ", "10/9", 9, false,
         "BUTLER NJ", "1830Z", "JUL 1"},
        {"12 TEST R HXB 6 W1AW 5/ARL 5 NEWINGTON CT 0045Z 9-18-89", "12", "TEST R", "HXB 6", "W1AW", "5/ARL 5", 5, true,
         "NEWINGTON CT", "0045Z", "9-18-89"},
        {"nr 3 P W1AW ARL 14/ARL 15 HARTFORD CT 1200Z DEC 25", "3", "P", "", "W1AW", "ARL 14/ARL 15", 15, true, "HARTFORD CT",
         "1200Z", "DEC 25"},
        {"3 P W1AW 5/ARL5 HARTFORD CT", "3", "P", "", "W1AW", "5/ARL5", 5, true, "HARTFORD CT", "", ""},
    };
    for (const Case& c : cases) {
        std::vector<Word> words;
        const Preamble p = parsePreamble(c.line, words);
        EXPECT_EQ(p.number, c.number) << c.line;
        EXPECT_EQ(p.precedence, c.precedence) << c.line;
        EXPECT_EQ(p.handling, c.handling) << c.line;
        EXPECT_EQ(p.station, c.station) << c.line;
        EXPECT_EQ(p.checkText, c.checkText) << c.line;
        EXPECT_EQ(p.check, c.check) << c.line;
        EXPECT_EQ(p.arl, c.arl) << c.line;
        EXPECT_EQ(p.place, c.place) << c.line;
        EXPECT_EQ(p.time, c.time) << c.line;
        EXPECT_EQ(p.date, c.date) << c.line;
    }
}

// A personal message has no preamble: its third line is text, so it has
// no message number.
TEST(MessageReader, PersonalMessageHasNoPreamble)
{
    const std::string bytes = fileOf({"SP W1AW @ W1AW", "Hello", "See you at 8 on Sunday", "73 Bob", "/EX"});
    const MessageFileView file = readMessageFile(bytes);
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_FALSE(file.records[0].hasPreamble);
    EXPECT_EQ(file.records[0].preamble.number, "");
    EXPECT_EQ(file.records[0].preamble.station, "");
}

// The parts of the handler's and the relayed layouts.
TEST(MessageReader, BreaksClosingAndNotesBelongToNoPart)
{
    const struct {
        Lines lines;
        std::size_t addressee;
        std::string firstText;
        std::size_t textLines;
        std::string signature;
    } cases[] = {
        {handWritten(), 4, "HAPPY ANNIVERSARY TO YOU BOTH", 1, "GRANDMA AND GRANDPA"},
        {withNotes(), 4, "FIELD DAY REPORT RECEIVED", 1, "ANN W1XYZ"},
        {relayed(), 4, textLine("ROADS CLOSED NORTH OF TOWN X ALL ARE SAFE"), 1, "BOB "},
    };
    for (const auto& c : cases) {
        const std::string bytes = fileOf(c.lines);
        const MessageFileView file = readMessageFile(bytes);
        ASSERT_EQ(file.records.size(), 1u);
        const FileRecord& r = file.records[0];
        EXPECT_EQ(r.addressee.count, c.addressee) << c.lines[2];
        ASSERT_EQ(r.text.count, c.textLines) << c.lines[2];
        EXPECT_EQ(linesOf(r, r.text)[0].text, c.firstText);
        ASSERT_EQ(r.signature.count, 1u);
        EXPECT_EQ(linesOf(r, r.signature)[0].text, c.signature);
        EXPECT_EQ(r.returnLines.count, 0u) << c.lines[2];
    }
}

// The layout of the preview: blank lines around the addressee and before
// the signature.
TEST(MessageReader, BlankLinesBetweenParts)
{
    const std::string bytes = fileOf({"ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000", "7 R N0CALL 3 ANYTOWN OH 0905z/920314", "",
                                      "MARY SAMPLE", "CENTERVILLE OH 45000", "", "HAPPY", "BIRTHDAY MARY", "", "BOB", "/EX"});
    const MessageFileView file = readMessageFile(bytes);
    ASSERT_EQ(file.records.size(), 1u);
    const FileRecord& r = file.records[0];
    EXPECT_EQ(r.addressee.count, 2u);
    EXPECT_EQ(r.text.count, 2u);
    EXPECT_EQ(linesOf(r, r.signature)[0].text, "BOB");
    EXPECT_TRUE(checkMessageFile(file).empty()) << describe(checkMessageFile(file));
}

// Every byte belongs to exactly one item, in order, whatever the bytes.
TEST(MessageReader, ItemsCoverTheFileInOrder)
{
    const std::string files[] = {
        "",
        "B",
        "\r\n\r\n",
        fileOf(concat(workedExample(), workedExample())) + "\x1a\x1a",
        "ST 1\nST 2 @ X\n/EX\nK\r",
        "junk\n/EX\nST",
    };
    for (const std::string& bytes : files) {
        const MessageFileView file = readMessageFile(bytes);
        std::size_t at = 0;
        int line = 1;
        for (const FileItem& item : file.items) {
            EXPECT_EQ(item.begin, at);
            EXPECT_EQ(item.firstLine, line);
            EXPECT_GT(item.end, item.begin);
            at = item.end;
            line = item.lastLine + 1;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(line - 1, file.lineCount);
    }
}

TEST(MessageReader, FindingsNameTheirRecord)
{
    const Lines second = withLine(1, "ST 4500 @ NTSOH ", withLine(4, "JOHN SAMPLE ", workedRecord()));
    const std::string bytes = fileOf(concat(workedRecord(), second));
    const MessageFileView file = readMessageFile(bytes);
    const std::vector<Finding> findings = checkMessageFile(file);
    EXPECT_FALSE(recordHasError(findings, 0));
    EXPECT_TRUE(recordHasError(findings, 1));
}

}  // namespace
