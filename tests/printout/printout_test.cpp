// The printed form without a browser: the boxes read from records, the
// escaping, the page's frame, and the form command's lines and statuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form_fixtures.h"
#include "edges/file_edge.h"
#include "printout/form_command.h"
#include "printout/handling_boxes.h"
#include "printout/radiogram_form.h"
#include "printout/radiogram_page.h"
#include "reading/message_reader.h"
#include "support/scratch_dir.h"
#include "traffic/traffic_log.h"

namespace {

using namespace formfixture;
using Strings = std::vector<std::string>;

RadiogramForm formOf(const Lines& lines)
{
    const std::string bytes = fileOf(lines);
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    EXPECT_EQ(view.records.size(), 1u);
    return formOfRecord(view.records.at(0));
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(RadiogramForm, FillsThePreambleAddressTextAndSignature)
{
    const RadiogramForm form = formOf(arlMessage);
    EXPECT_EQ(Strings({form.number, form.precedence, form.handling, form.station, form.check, form.place, form.time, form.date}),
              Strings({"945", "P", "HXB12 HXC", "N2XYZ", "ARL 8", "BUTLER NJ", "1830Z", "JUL 1"}));
    EXPECT_EQ(form.addressee, Strings({"MARY SAMPLE", "12 ELM STREET", "CENTERVILLE OH 45000"}));
    EXPECT_EQ(form.phone, "513 555 0100");
    EXPECT_EQ(form.groups, Strings({"ARL", "FIFTY", "ARL", "SIXTY", "TWO", "HAPPY", "NEW", "YEAR"}));
    EXPECT_EQ(form.signature, "BOB");
    EXPECT_TRUE(form.addressNotes.empty());
    EXPECT_TRUE(form.closingNotes.empty());
}

TEST(RadiogramForm, PutsEachNoteOnItsSideOfTheText)
{
    const RadiogramForm form = formOf(notedMessage);
    EXPECT_EQ(form.addressee, Strings({"JOHN DOE", "45 MAIN ST", "CINCINNATI OH 45202"}));
    EXPECT_EQ(form.phone, "513 555 0199");
    EXPECT_EQ(form.addressNotes, Strings({"OP NOTE PHONED TWICE NO ANSWER"}));
    EXPECT_EQ(form.groups, Strings({"PLEASE", "CALL", "HOME", "ALL", "WELL"}));
    EXPECT_EQ(form.signature, "SUE");
    EXPECT_EQ(form.closingNotes, Strings({"OP NOTE RELAYED FROM 40M NET"}));

    const RadiogramForm full = formOf(fullMessage);
    EXPECT_EQ(full.addressNotes, Strings({"OP NOTE PHONED TWICE NO ANSWER", "OP NOTE LEFT A MESSAGE"}));
    EXPECT_EQ(full.groups.size(), 50u);
    EXPECT_EQ(full.returnLines, Strings({"1 OAK AVE", "ANYTOWN OH 45001", "513 555 0111"}));
    EXPECT_EQ(full.closingNotes, Strings({"OP NOTE RELAYED FROM 40M NET"}));
}

TEST(RadiogramForm, ShowsTrafficAsABoardDeliversIt)
{
    // The board's R: lines and a blank line before the preamble, a c/o
    // line in the address, text lines of any length.
    const RadiogramForm form = formOf({"ST 45000 @ NTSOH $101_N0BBS", "NTS TRAFFIC TO 45000",
                                       "R:270103/0905Z @:N0BBS.#SOH.OH.USA.NOAM #:101 [Anytown] $:101_N0BBS",
                                       "R:270103/0900Z @:W1AW.#ECT.CT.USA.NOAM", "",
                                       "946 R HXG W1AW 7 NEWINGTON CT 0830Z JAN 3", "MARY SAMPLE", "C/O JOHN DOE",
                                       "12 ELM STREET", "CENTERVILLE OH 45000", "513 555 0100",
                                       "HAPPY NEW YEAR FROM ALL", "OF US", "BOB", "/EX"});
    EXPECT_EQ(Strings({form.number, form.station, form.check, form.date}), Strings({"946", "W1AW", "7", "JAN 3"}));
    EXPECT_EQ(form.addressee, Strings({"MARY SAMPLE", "C/O JOHN DOE", "12 ELM STREET", "CENTERVILLE OH 45000"}));
    EXPECT_EQ(form.phone, "513 555 0100");
    EXPECT_EQ(form.groups, Strings({"HAPPY", "NEW", "YEAR", "FROM", "ALL", "OF", "US"}));
    EXPECT_EQ(form.signature, "BOB");
}

TEST(RadiogramForm, TakesTheLastAddressLineAsThePhoneOnlyWhenItIsOne)
{
    EXPECT_EQ(formOf(markupMessage).phone, "UNKNOWN");
    // A personal message: no preamble, an address of two lines without a phone.
    const RadiogramForm personal = formOf({"SP N0CALL", "LUNCH", "", "JANE DOE", "ANYTOWN OH", "", "SEE YOU AT NOON", "", "BOB", "/EX"});
    EXPECT_TRUE(personal.number.empty());
    EXPECT_TRUE(personal.check.empty());
    EXPECT_EQ(personal.addressee, Strings({"JANE DOE", "ANYTOWN OH"}));
    EXPECT_TRUE(personal.phone.empty());
    EXPECT_EQ(personal.groups, Strings({"SEE", "YOU", "AT", "NOON"}));
}

TEST(HandlingBoxes, WriteALoggedActsDateAndTimeAsARadiogramDoes)
{
    const struct {
        const char* stamp;
        const char* date;
        const char* time;
    } cases[] = {
        {"2027-01-03T09:05:41Z", "JAN 3", "0905Z"},
        {"2026-12-25T23:59:00Z", "DEC 25", "2359Z"},
        {"2027-13-03T09:05:41Z", "", ""},
        {"2027-01-03", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const HandlingBox box = handlingBoxAt("N0BBS", c.stamp);
        EXPECT_EQ(Strings({box.station, box.date, box.time}), Strings({"N0BBS", c.date, c.time})) << c.stamp;
    }
}

traffic::Entry logLine(std::string_view kind, std::string_view when, std::string_view number, std::string_view date)
{
    traffic::Entry entry;
    entry.kind = kind;
    entry.when = when;
    entry.station = "N2XYZ";
    entry.number = number;
    entry.timeFiled = "1830Z";
    entry.dateFiled = date;
    return entry;
}

TEST(HandlingBoxes, ComeFromTheLogsLatestLinesOfTheMessage)
{
    // The message as a pickup stored it, with the board's bulletin id.
    Lines picked = arlMessage;
    picked[0] = "ST 45000 @ NTSOH $101_N0BBS";
    const std::string bytes = fileOf(picked);
    const FileRecord record = readMessageFile(std::string_view(bytes)).records.at(0);

    traffic::Entry received = logLine(traffic::received, "2027-01-03T09:05:41Z", "", "");
    received.bid = "101_N0BBS";
    received.board = "bbs.example.net:6300";
    traffic::Entry relayed = logLine(traffic::relayedIn, "2027-01-03T10:00:00Z", "945", "JUL 1");
    relayed.from = "W1AW 40M NET";
    traffic::Entry sent = logLine(traffic::sent, "2027-01-03T14:30:00Z", "945", "JUL 1");
    sent.board = "N0BBS";
    traffic::Entry otherNumber = logLine(traffic::sent, "2027-01-04T08:00:00Z", "946", "JUL 1");
    traffic::Entry otherDate = logLine(traffic::sent, "2027-01-04T08:00:00Z", "945", "JUL 2");
    traffic::Entry originated = logLine(traffic::originated, "2027-01-04T08:00:00Z", "945", "JUL 1");
    otherNumber.board = otherDate.board = originated.board = "ELSEWHERE";

    const auto boxes = [&](const std::vector<traffic::Entry>& log) {
        RadiogramForm form;
        fillHandlingBoxes(form, record, log);
        return Strings({form.received.station, form.received.date, form.received.time, form.sent.station,
                        form.sent.date, form.sent.time});
    };
    EXPECT_EQ(boxes({received, sent, otherNumber, otherDate, originated}),
              Strings({"bbs.example.net:6300", "JAN 3", "0905Z", "N0BBS", "JAN 3", "1430Z"}));
    // Relayed on after the pickup: received from the net it was copied from.
    EXPECT_EQ(boxes({received, relayed}), Strings({"W1AW 40M NET", "JAN 3", "1000Z", "", "", ""}));
    EXPECT_EQ(boxes({otherNumber, otherDate, originated}), Strings({"", "", "", "", "", ""}));
}

TEST(RadiogramPage, EscapesEveryByteOfTheRecord)
{
    const struct {
        std::string bytes;
        std::string html;
    } cases[] = {
        {"HAPPY 73 / X", "HAPPY 73 / X"},
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {"&lt;", "&amp;lt;"},
        {"REN\xC3\x89", "REN\xC3\x89"},                          // UTF-8 stays UTF-8
        {"\x81\xE1", "\xC3\xBC\xC3\x9F"},                      // code page 437: u umlaut, sharp s
        {"\xC3\x89\x90", "\xE2\x94\x9C\xC3\xAB\xC3\x89"},  // not UTF-8 as a whole: each byte cp437
        {"\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},                 // an overlong form is no UTF-8
        {"\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},       // nor is a surrogate
        {"A\x1B[2JB\x7F", "A\xEF\xBF\xBD[2JB\xEF\xBF\xBD"},    // control characters as U+FFFD
        {"\xC2\x9B" "2J", "\xEF\xBF\xBD" "2J"},                   // a C1 control too
        {std::string("N\0L", 3), "N\xEF\xBF\xBDL"},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlText(c.bytes), c.html) << c.bytes;
}

// Every box with the same hostile text: the page has the same markup as
// with a plain one, and the text comes in escaped in each box.
TEST(RadiogramPage, NothingOfTheRecordAddsMarkup)
{
    const auto filled = [](const std::string& text) {
        RadiogramForm form;
        for (std::string* box : {&form.number, &form.precedence, &form.handling, &form.station, &form.check, &form.place,
                                 &form.time, &form.date, &form.phone, &form.signature, &form.received.station,
                                 &form.sent.time})
            *box = text;
        form.addressee = form.addressNotes = form.groups = form.returnLines = form.closingNotes = {text, text};
        return radiogramPage(form);
    };
    const std::string hostile = "</td></table><script>alert(1)</script><img src=http://127.0.0.1/x><b>&\"";
    const std::string page = filled(hostile);
    const std::string plain = filled("PLAIN");
    EXPECT_EQ(occurrences(page, "<"), occurrences(plain, "<"));
    EXPECT_EQ(occurrences(page, "&lt;script&gt;"), occurrences(plain, "PLAIN"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(RadiogramPage, IsSelfContainedWithAPrintStyleSheet)
{
    const std::string page = radiogramPage(formOf(fullMessage));
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
    EXPECT_NE(page.find("@media print"), std::string::npos);
    for (const char* fetch : {"<script", "<link", "<img", "src=", "href=", "url(", "@import", "@font-face", "http:", "https:"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
}

TEST(RadiogramPage, GridHasFiveRowsAtLeastAndARowForEachFiveGroupsMore)
{
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 5}, {1, 5}, {25, 5}, {26, 6}, {40, 8}, {50, 10}, {51, 11}};
    for (const auto& [groups, rows] : cases) EXPECT_EQ(gridRows(groups), rows) << groups;
    const std::string page = radiogramPage(formOf(longMessage));
    EXPECT_NE(page.find("<th>40</th>"), std::string::npos);
    EXPECT_EQ(page.find("<th>45</th>"), std::string::npos);
}

// Sets an environment variable for a test's time.
struct ScopedVariable {
    std::string name;
    std::optional<std::string> saved;
    ScopedVariable(std::string variable, const std::string& value) : name(std::move(variable))
    {
        if (const char* old = std::getenv(name.c_str())) saved = old;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// The command run in this process on files of a scratch directory, with a
// station of its own: no settings file, the traffic log in the directory.
struct FormCommand : ::testing::Test {
    ScratchDir dir{"/tmp/tarvo-form-XXXXXX"};
    ScopedVariable config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedVariable state{"XDG_STATE_HOME", dir.file("state")};
    std::string file = dir.file("MSGS.TXT");
    std::string log = dir.file("state/tarvo/traffic.log");
    std::string out, err;

    ExitStatus run(std::vector<const char*> args, std::FILE* to = nullptr, const FileEdge& disk = systemFiles())
    {
        char* outText = nullptr;
        char* errText = nullptr;
        std::size_t outSize = 0, errSize = 0;
        std::FILE* outStream = open_memstream(&outText, &outSize);
        std::FILE* errStream = open_memstream(&errText, &errSize);
        const ExitStatus status = runFormCommand(args, disk, to != nullptr ? to : outStream, errStream);
        std::fclose(outStream);
        std::fclose(errStream);
        out.assign(outText, outSize);
        err.assign(errText, errSize);
        std::free(outText);
        std::free(errText);
        return status;
    }
};

TEST_F(FormCommand, RefusesAWrongCommandLine)
{
    writeBytes(file, fileOf(arlMessage));
    const char* f = file.c_str();
    const struct {
        std::vector<const char*> args;
        std::string problem;
    } cases[] = {
        {{}, "tarvo: form: missing file operand\n"},
        {{f}, "missing message position after"},
        {{f, "0"}, "'0' is no message position"},
        {{f, "1.5"}, "'1.5' is no message position"},
        {{f, "9999999999"}, "is no message position"},
        {{f, "1", "2"}, "extra operand '2'"},
        {{f, "1", "-o"}, "option '-o' requires an argument"},
        {{f, "1", "-o", "a", "-o", "b"}, "-o given twice"},
        {{f, "-1"}, "unknown option '-1'"},
        {{f, "1", "--bogus"}, "unknown option '--bogus'"},
    };
    EXPECT_EQ(run({f, "--help"}), ExitStatus::success);
    EXPECT_TRUE(out.starts_with("Usage: tarvo form FILE N [-o PATH]\n")) << out;
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), ExitStatus::usage) << c.problem;
        EXPECT_NE(err.find(c.problem), std::string::npos) << err;
        EXPECT_NE(err.find("Try 'tarvo --help'"), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(FormCommand, PicksTheMessageByItsPositionAsListShowsIt)
{
    // A log-off line and a board command between the records count for nothing.
    writeBytes(file, fileOf(concat(concat(arlMessage, {"B", "KILL 12"}), notedMessage)));
    ASSERT_EQ(run({file.c_str(), "2"}), ExitStatus::success) << err;
    EXPECT_NE(out.find("JOHN DOE"), std::string::npos);
    EXPECT_EQ(out.find("MARY SAMPLE"), std::string::npos);
    EXPECT_TRUE(err.empty());

    EXPECT_EQ(run({file.c_str(), "3"}), ExitStatus::usage);
    EXPECT_EQ(err, "tarvo form: " + file + " holds 2 messages: there is no message 3\n");
    writeBytes(file, "B\r\n");
    EXPECT_EQ(run({file.c_str(), "1"}), ExitStatus::usage);
    EXPECT_EQ(err, "tarvo form: " + file + " holds no message\n");
}

TEST_F(FormCommand, WritesThePageToAFileWithoutTouchingTheMessageFile)
{
    const std::string bytes = fileOf(arlMessage);
    writeBytes(file, bytes);
    ASSERT_EQ(run({file.c_str(), "1"}), ExitStatus::success);
    const std::string page = out;
    const std::string path = dir.file("form.html");
    ASSERT_EQ(run({"-o", path.c_str(), file.c_str(), "1"}), ExitStatus::success) << err;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(readBytes(path), page);

    // Over the message file itself, by its name or a link to it: refused.
    const std::string link = dir.file("link.html");
    std::filesystem::create_symlink(file, link);
    for (const std::string& target : {file, link}) {
        EXPECT_EQ(run({file.c_str(), "1", "-o", target.c_str()}), ExitStatus::usage);
        EXPECT_NE(err.find("is the message file itself"), std::string::npos) << err;
    }
    EXPECT_EQ(readBytes(file), bytes);
}

TEST_F(FormCommand, FillsTheSentBoxFromTheTrafficLog)
{
    writeBytes(file, fileOf(arlMessage));
    traffic::Entry sent = logLine(traffic::sent, "2027-01-03T14:30:00Z", "945", "JUL 1");
    sent.board = "N0BBS";
    std::filesystem::create_directories(dir.file("state/tarvo"));
    writeBytes(log, traffic::headerLine() + traffic::formatLine(sent));
    ASSERT_EQ(run({file.c_str(), "1"}), ExitStatus::success) << err;
    EXPECT_TRUE(err.empty()) << err;
    const std::size_t box = out.find("SENT TO");
    ASSERT_NE(box, std::string::npos);
    for (const char* value : {"<td>N0BBS</td>", "<td>JAN 3</td>", "<td>1430Z</td>"})
        EXPECT_NE(out.find(value, box), std::string::npos) << value;

    // A log that cannot be read is said; the page is written all the same.
    std::filesystem::remove(log);
    std::filesystem::create_directory(log);
    ASSERT_EQ(run({file.c_str(), "1"}), ExitStatus::success);
    EXPECT_EQ(out.find("<td>N0BBS</td>"), std::string::npos);
    EXPECT_EQ(err, "tarvo form: cannot read the traffic log " + log +
                       ": Is a directory; the received and sent boxes stay blank\n");
}

TEST_F(FormCommand, SaysWhatCouldNotBeReadOrWritten)
{
    EXPECT_EQ(run({dir.file("NONE.TXT").c_str(), "1"}), ExitStatus::usage);
    EXPECT_EQ(err, "tarvo form: cannot read " + dir.file("NONE.TXT") + ": No such file or directory\n");

    writeBytes(file, fileOf(arlMessage));
    const std::string page = dir.file("form.html");
    // The message file is read first, the page opened and written last.
    FaultPlan clean;
    ASSERT_EQ(run({file.c_str(), "1", "-o", page.c_str()}, nullptr, faultyFiles(clean)), ExitStatus::success);
    const int pageOpen = clean.calls[static_cast<std::size_t>(FileCall::open)];
    const int pageWrite = clean.calls[static_cast<std::size_t>(FileCall::write)];
    using Effect = FileFault::Effect;
    const struct {
        FileFault fault;
        ExitStatus status;
        std::string said;
    } cases[] = {
        {faultAt(FileCall::status, 1, Effect::fail, EIO), ExitStatus::usage, "cannot read " + file + ": Input/output error"},
        {faultAt(FileCall::read, 1, Effect::fail, EIO), ExitStatus::usage, "cannot read " + file + ": Input/output error"},
        {faultAt(FileCall::open, pageOpen, Effect::fail, EACCES), ExitStatus::failure, "cannot write " + page + ": Permission denied"},
        {faultAt(FileCall::write, pageWrite, Effect::fail, ENOSPC), ExitStatus::failure,
         "cannot write " + page + ": No space left on device"},
    };
    for (const auto& c : cases) {
        FaultPlan plan;
        plan.faults = {c.fault};
        EXPECT_EQ(run({file.c_str(), "1", "-o", page.c_str()}, nullptr, faultyFiles(plan)), c.status) << c.said;
        EXPECT_EQ(err, "tarvo form: " + c.said + "\n");
    }

    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(run({file.c_str(), "1"}, full), ExitStatus::failure);
    std::fclose(full);
    EXPECT_EQ(err, "tarvo form: cannot write the page: No space left on device\n");
}

}  // namespace
