// `tarvo log` and `tarvo report` over a station's log: the filters, the
// lines as stored, the month's counts with the lines behind them, and the
// refusals of a wrong command line.
#include <sys/stat.h>

#include "send_fixture.h"
#include "send_records.h"
#include "traffic/traffic_log.h"

namespace {

using namespace sendtest;

traffic::Entry entry(const char* when, const char* kind, const char* number, const char* link = "", const char* radio = "")
{
    traffic::Entry e;
    e.when = when;
    e.kind = kind;
    e.station = "N0CALL";
    e.number = number;
    e.precedence = "R";
    e.zip = "45000";
    e.party = "third-party";
    e.link = link;
    e.radio = radio;
    if (*link) e.board = "127.0.0.1:6300";
    return e;
}

class LogCommandsTest : public ::testing::Test {
protected:
    TempDir work;
    std::vector<traffic::Entry> lines = {
        entry("2026-12-30T10:00:00Z", "originated", "5"),
        entry("2027-01-02T10:00:00Z", "originated", "7"),
        entry("2027-01-02T11:00:00Z", "sent", "7", "agw", "yes"),
        entry("2027-01-03T09:00:00Z", "sent", "8", "telnet", "no"),
        entry("2027-02-01T09:00:00Z", "originated", "9"),
    };

    void SetUp() override
    {
        lines[3].addressee = "\x1b]0;owned\a";  // a field that must not reach the terminal as it is
        std::string text = traffic::headerLine();
        for (const traffic::Entry& e : lines) text += traffic::formatLine(e);
        std::filesystem::create_directories(work.file("state/tarvo"));
        writeFile(work.file("state/tarvo/traffic.log"), text);
    }
};

TEST_F(LogCommandsTest, TheLogFilteredAsColumnsOrAsStored)
{
    const RunResult all = runTarvo(work, {"log"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 6) << all.out;  // titles and five rows
    EXPECT_NE(all.out.find("2027-01-02 11:00  sent              N0CALL    7     R     45000  to 127.0.0.1:6300 (agw, on the air)"),
              std::string::npos)
        << all.out;

    const struct {
        std::vector<std::string> filter;
        std::vector<std::string> numbers;
    } cases[] = {
        {{"--since", "2027-01-01", "--until", "2027-01-31"}, {"7", "7", "8"}},
        {{"--kind", "sent"}, {"7", "8"}},
        {{"--number", "7"}, {"7", "7"}},
        {{"--station", "n0call", "--kind", "originated", "--since", "2027-02-01"}, {"9"}},
        {{"--station", "W1AW"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"log", "--tsv"};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        const RunResult run = runTarvo(work, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const traffic::LogView view = traffic::parseLog(run.out);
        std::vector<std::string> numbers;
        for (const traffic::Entry& e : view.entries) numbers.push_back(e.number);
        EXPECT_EQ(numbers, c.numbers) << c.filter[0];
        EXPECT_TRUE(run.out.starts_with(traffic::headerLine()));
    }
    const RunResult tsv = runTarvo(work, {"log", "--tsv", "--number", "8"});
    EXPECT_EQ(tsv.out, traffic::headerLine() + traffic::formatLine(lines[3]));
    EXPECT_EQ(tsv.out.find('\x1b'), std::string::npos);
}

// A log another program wrote, its columns in another order and a raw
// control byte in a field: --tsv prints it under this program's header,
// each field in its own column and escaped.
TEST_F(LogCommandsTest, TsvPrintsALogOfAnotherOrderInThisProgramsColumns)
{
    writeFile(work.file("state/tarvo/traffic.log"),
              "kind\twhen\tstation\tnumber\taddressee\n"
              "sent\t2027-01-03T09:00:00Z\tN0CALL\t8\tMARY \x1b[2J\n");
    const RunResult tsv = runTarvo(work, {"log", "--tsv"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    traffic::Entry expected;
    expected.when = "2027-01-03T09:00:00Z";
    expected.kind = "sent";
    expected.station = "N0CALL";
    expected.number = "8";
    expected.addressee = "MARY \x1b[2J";
    EXPECT_EQ(tsv.out, traffic::headerLine() + traffic::formatLine(expected));
    EXPECT_EQ(tsv.out.find('\x1b'), std::string::npos);
}

TEST_F(LogCommandsTest, TheMonthsCountsWithTheLinesBehindThem)
{
    const RunResult run = runTarvo(work, {"report", "--month", "2027-01", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  Originated       1\n      2027-01-02 10:00  originated"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  Sent             1\n      2027-01-02 11:00  sent"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  Received         0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  Total            2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Not counted: 1 line(s)\n      1  telnet over a network, not on the air\n         2027-01-03 09:00  sent"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST_F(LogCommandsTest, AWrongCommandLineIsRefused)
{
    const std::vector<std::vector<std::string>> wrong = {
        {"log", "--since", "2027-1-2"}, {"log", "--kind", "sending"}, {"log", "--number"}, {"log", "--bogus"},
        {"report", "--month", "2027-13"}, {"report", "--month"}, {"report", "extra"},
    };
    for (const std::vector<std::string>& args : wrong) {
        const RunResult run = runTarvo(work, args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_TRUE(run.out.empty()) << args[1];
        EXPECT_NE(run.err.find("Usage: tarvo"), std::string::npos) << run.err;
    }
}

// The check reads the file against the log: a number the station used on
// another day of the year is warned of, and the station's records that no
// run logged are logged, once.
TEST_F(LogCommandsTest, TheCheckWarnsOfANumberUsedAlreadyAndLogsTheStationsMissedSaves)
{
    std::filesystem::create_directories(work.file("config/tarvo"));
    writeFile(work.file("config/tarvo/tarvo.conf"), "call = N0CALL\n");
    chmod(work.file("config/tarvo/tarvo.conf").c_str(), 0600);
    std::string seven = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    seven.replace(seven.find("920314"), 6, "270110");
    // The log's warning comes first among those of the preamble line.
    seven.replace(seven.find("ANYTOWN"), 7, "Anytown");
    writeFile(work.file("MSGS.TXT"), seven);

    const RunResult run = runTarvo(work, {"check", "MSGS.TXT"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("MSGS.TXT:3: warning: number 7 of N0CALL was used already on 2027-01-02 (traffic log): the "
                           "receiving station may take this message for a repeat\nMSGS.TXT:3: warning: lower-case letters"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 message, 0 log-off lines, 0 errors, 2 warnings"), std::string::npos) << run.out;

    const auto recovered = [&] {
        std::vector<traffic::Entry> found;
        for (const traffic::Entry& e : traffic::parseLog(readFile(work.file("state/tarvo/traffic.log"))).entries)
            if (e.mark == "recovered") found.push_back(e);
        return found;
    };
    ASSERT_EQ(recovered().size(), 1u);
    EXPECT_EQ(recovered()[0].when, "2027-01-10T09:05:00Z");
    EXPECT_EQ(recovered()[0].file, work.file("MSGS.TXT"));
    (void)runTarvo(work, {"check", "MSGS.TXT"});
    EXPECT_EQ(recovered().size(), 1u);
}

}  // namespace
