// The station's traffic log: its lines stored and read back, the numbers
// offered and warned of, the lines an earlier run missed, the monthly
// counts, and the file written by two programs at once.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/scratch_dir.h"
#include "traffic/monthly_report.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_records.h"

namespace {

using namespace traffic;

Entry line(std::string when, std::string kind, std::string station = "N0CALL", std::string number = "7")
{
    Entry entry;
    entry.when = std::move(when);
    entry.kind = std::move(kind);
    entry.station = std::move(station);
    entry.number = std::move(number);
    return entry;
}

std::string record(const std::string& preamble, const std::string& signature = "BOB ")
{
    return "ST 45000 @ NTSOH \r\nNTS TRAFFIC TO 45000 \r\n" + preamble +
           "\r\nMARY SAMPLE \r\n12 ELM STREET \r\nCENTERVILLE OH 45000 \r\n513 555 0100 \r\nHELLO \r\n" + signature +
           "\r\n/EX\r\n";
}

TEST(TrafficLog, FieldsReadBackAsTheyWereAndNoneSplitsTheLine)
{
    const std::vector<std::string> fields = {
        "PLAIN TEXT", "tab\there", "line\nend", "cr\rlf", "back\\slash", "\\x41 typed as text", "\x1b[2J", "\xdb\xff", "",
    };
    for (const std::string& field : fields) {
        Entry entry = line("2027-01-03T09:05:41Z", std::string(originated));
        entry.addressee = field;
        const std::string stored = formatLine(entry);
        EXPECT_EQ(stored.find('\n'), stored.size() - 1) << field;
        for (char c : stored.substr(0, stored.size() - 1))
            EXPECT_TRUE(c == '\t' || (c >= 0x20 && c < 0x7f)) << field;
        const LogView view = parseLog(headerLine() + stored);
        ASSERT_EQ(view.entries.size(), 1u) << field;
        EXPECT_EQ(view.entries[0].addressee, field);
        EXPECT_EQ(view.lines[0] + "\n", stored);
    }
}

TEST(TrafficLog, FieldsAreReadByTheHeadersNames)
{
    // Another order, a field this program does not know, one it has left out.
    const std::string text = "kind\tfuture\tnumber\twhen\n"
                             "sent\tx\t12\t2027-01-03T09:05:41Z\n"
                             "received\ty\t13\t2027-01-04T10:00:00Z\n"
                             "originated\tz\t14";  // cut off while written
    const LogView view = parseLog(text);
    ASSERT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.entries[0].kind, "sent");
    EXPECT_EQ(view.entries[0].number, "12");
    EXPECT_EQ(view.entries[1].when, "2027-01-04T10:00:00Z");
    EXPECT_EQ(view.entries[1].station, "");

    // Without its header the log is read with this program's own fields.
    const Entry sentLine = line("2027-01-03T09:05:41Z", std::string(sent));
    ASSERT_EQ(parseLog(formatLine(sentLine)).entries.size(), 1u);
    EXPECT_EQ(parseLog(formatLine(sentLine)).entries[0].station, "N0CALL");

    // A log begun before the last field was added: lines written since keep it.
    std::string older = headerLine();
    older.erase(older.rfind("\thow"));
    Entry delivered = line("2027-01-03T09:05:41Z", "delivered");
    delivered.how = "PHONE";
    const LogView mixed = parseLog(older + "\n" + formatLine(delivered));
    ASSERT_EQ(mixed.entries.size(), 1u);
    EXPECT_EQ(mixed.entries[0].how, "PHONE");
    EXPECT_EQ(mixed.entries[0].station, "N0CALL");
}

TEST(TrafficLog, NumbersOfferedAndNumbersUsedAgain)
{
    const std::vector<Entry> log = {
        line("2026-12-31T23:59:00Z", "originated", "N0CALL", "900"),  // last year
        line("2027-01-02T10:00:00Z", "originated", "N0CALL", "7"),
        line("2027-01-02T11:00:00Z", "originated-again", "n0call", "8"),
        line("2027-01-03T09:00:00Z", "relayed-in", "N0CALL", "950"),  // received, not originated
        line("2027-01-03T09:00:00Z", "originated", "W1AW", "20"),
    };
    EXPECT_EQ(nextNumber(log, "N0CALL", "2027"), 9);
    // A service reply takes one of the station's numbers too.
    std::vector<Entry> withReply = log;
    withReply.push_back(line("2027-01-03T10:00:00Z", "service", "N0CALL", "9"));
    EXPECT_EQ(nextNumber(withReply, "N0CALL", "2027"), 10);
    EXPECT_NE(findNumberUse(withReply, "N0CALL", "9", "2027"), nullptr);
    EXPECT_EQ(nextNumber(log, "N0CALL", "2028"), 1);
    EXPECT_EQ(nextNumber(log, "K1ABC", "2027"), 1);
    EXPECT_EQ(nextNumber({line("2027-05-01T00:00:00Z", "originated", "N0CALL", "999")}, "N0CALL", "2027"), 1);

    ASSERT_NE(findNumberUse(log, "N0CALL", "7", "2027"), nullptr);
    EXPECT_EQ(findNumberUse(log, "N0CALL", "7", "2027")->when, "2027-01-02T10:00:00Z");
    EXPECT_EQ(findNumberUse(log, "N0CALL", "900", "2027"), nullptr);
    EXPECT_EQ(findNumberUse(log, "N0CALL", "950", "2027"), nullptr);
    EXPECT_EQ(findNumberUse(log, "N0CALL", "20", "2027"), nullptr);

    EXPECT_EQ(originatedKind(log, "N0CALL", "7", "2027-01-02"), originatedAgain);
    EXPECT_EQ(originatedKind(log, "N0CALL", "7", "2027-01-03"), originated);
}

TEST(TrafficLog, OwnMessagesAreTheCallsOrTheOwnNames)
{
    const Station station{"N0CALL", namesOf(" BOB , ALICE SMITH,")};
    EXPECT_EQ(partyOf("N0CALL ", station), ownParty);
    EXPECT_EQ(partyOf("bob ", station), ownParty);
    EXPECT_EQ(partyOf("ALICE SMITH", station), ownParty);
    EXPECT_EQ(partyOf("MARY", station), thirdParty);
    EXPECT_EQ(partyOf("", station), thirdParty);
}

TEST(TrafficLog, SavesThatAnEarlierRunDidNotLogAreFoundOnce)
{
    const std::string logged = record("7 R N0CALL  1 ANYTOWN OH 0905z/270102");
    const std::string missed = record("8 R N0CALL  1 ANYTOWN OH 2359z/270102", "N0CALL ");
    const std::string others = record("12 R W1AW  1 NEWINGTON CT 1000z/270102");
    const std::string bytes = logged + missed + others + missed;
    Entry line7 = line("2027-01-02T09:05:50Z", "originated");
    line7.timeFiled = "0905z";
    line7.dateFiled = "270102";

    const std::vector<Entry> missing = missingOriginated(bytes, {line7}, {"N0CALL", {}}, "/m/MSGS.TXT", "2027-01-05T00:00:00Z");
    ASSERT_EQ(missing.size(), 1u);
    const Entry& found = missing[0];
    EXPECT_EQ(found.mark, recoveredMark);
    EXPECT_EQ(found.when, "2027-01-02T23:59:00Z");  // when it was filed, not when it was found
    EXPECT_EQ(found.number + " " + found.precedence + " " + found.check + " " + found.place + " " + found.zip,
              "8 R 1 ANYTOWN OH 45000");
    EXPECT_EQ(found.party, ownParty);
    EXPECT_EQ(found.addressee, "MARY SAMPLE");
    EXPECT_EQ(found.file, "/m/MSGS.TXT");
    EXPECT_TRUE(missingOriginated(bytes, {}, {"", {}}, "f", "now").empty());  // no call: nothing is the station's

    // The inbox's messages by their ids.
    const std::string inbox = "ST 45000 @ NTSOH $101_N0BBS\r\nNTS TRAFFIC TO 45000\r\nHELLO\r\n/EX\r\n"
                              "ST 45000 @ NTSOH $102_N0BBS\r\nNTS TRAFFIC TO 45000\r\nHELLO\r\n/EX\r\n";
    Entry took = line("2027-01-02T10:00:00Z", "received");
    took.bid = "101_N0BBS";
    const std::vector<Entry> notLogged = missingReceived(readMessageFile(std::string_view(inbox)), {took}, "/in", "now");
    ASSERT_EQ(notLogged.size(), 1u);
    EXPECT_EQ(notLogged[0].bid, "102_N0BBS");
    EXPECT_EQ(notLogged[0].mark, recoveredMark);
}

TEST(TrafficLog, ARecordsNumberUsedOnAnotherDayOfItsYearIsAReuse)
{
    const std::string bytes = record("7 R N0CALL  1 ANYTOWN OH 0905z/270110");
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    const struct {
        const char* when;
        bool reuse;
    } cases[] = {
        {"2027-01-02T10:00:00Z", true},
        {"2027-01-10T09:05:30Z", false},  // the record's own line
        {"2026-01-02T10:00:00Z", false},  // last year
    };
    for (const auto& c : cases) {
        const std::vector<Entry> logged = {line(c.when, "originated")};
        const std::optional<NumberReuse> reuse = numberReuseOf(view.records[0], indexByNumber(logged));
        EXPECT_EQ(reuse.has_value(), c.reuse) << c.when;
        if (reuse) {
            EXPECT_EQ(reuse->line, 3);
            EXPECT_EQ(reuse->day, "2027-01-02");
        }
    }
}

// A month with every kind of line, and lines of the months around it.
TEST(MonthlyReport, CountsAsTheMonthlyReportCountsThem)
{
    auto with = [](Entry entry, auto&& change) {
        change(entry);
        return entry;
    };
    const std::vector<Entry> log = {
        with(line("2027-01-02T10:00:00Z", "originated"), [](Entry& e) { e.party = "third-party"; }),
        with(line("2027-01-02T10:05:00Z", "originated-again"), [](Entry& e) { e.party = "third-party"; }),
        with(line("2027-01-03T10:00:00Z", "originated", "N0CALL", "8"), [](Entry& e) { e.party = "own"; }),
        with(line("2027-01-04T10:00:00Z", "originated", "N0CALL", "9"),
             [](Entry& e) { e.party = "third-party", e.mark = "recovered"; }),
        with(line("2027-01-05T10:00:00Z", "sent"), [](Entry& e) { e.link = "agw", e.radio = "yes"; }),
        with(line("2027-01-05T10:01:00Z", "sent"), [](Entry& e) { e.link = "telnet", e.radio = "no"; }),
        with(line("2027-01-05T10:02:00Z", "sent"), [](Entry& e) { e.link = "command", e.radio = "no"; }),
        with(line("2027-01-05T10:03:00Z", "sent"), [](Entry& e) { e.link = "command", e.radio = "yes"; }),
        with(line("2027-01-06T10:00:00Z", "received", "W1AW", "20"),
             [](Entry& e) { e.link = "agw", e.radio = "yes", e.bid = "101_N0BBS"; }),
        with(line("2027-01-06T11:00:00Z", "relayed-in", "W1AW", "20"), [](Entry& e) { e.inboxId = "101_N0BBS"; }),
        line("2027-01-07T11:00:00Z", "relayed-in", "K1ABC", "3"),
        line("2027-01-08T11:00:00Z", "delivered", "K1ABC", "3"),
        line("2027-01-09T11:00:00Z", "service", "N0CALL", "10"),
        line("2027-01-09T12:00:00Z", "undeliverable", "K1ABC", "4"),
        with(line("2026-12-31T23:59:59Z", "originated"), [](Entry& e) { e.party = "third-party"; }),
        with(line("2027-02-01T00:00:00Z", "originated"), [](Entry& e) { e.party = "third-party"; }),
    };
    const MonthReport report = countMonth(log, "2027-01");
    const std::vector<std::size_t> expected[] = {{0, 3}, {4, 7}, {8, 10}, {11}};
    for (std::size_t kind = 0; kind < countKinds; ++kind) EXPECT_EQ(report.counted[kind], expected[kind]) << kind;
    EXPECT_EQ(report.total(), 7u);

    std::vector<std::pair<std::size_t, std::string>> apart;
    for (const NotCounted& n : report.notCounted) apart.emplace_back(n.entry, n.reason);
    const std::vector<std::pair<std::size_t, std::string>> reasons = {
        {1, "saved again the same day: counted once"},
        {2, "the station's own message, not a third party's"},
        {5, "telnet over a network, not on the air"},
        {6, "a --via link not marked radio (radio-via = yes)"},
        {9, "picked up from the inbox: counted by its received line"},
        {12, "a service message"},
        {13, "not delivered"},
    };
    EXPECT_EQ(apart, reasons);
}

TEST(MonthlyReport, MonthTexts)
{
    EXPECT_EQ(previousMonth(1804636800), "2027-02");  // 2027-03-10
    EXPECT_EQ(previousMonth(1798761600), "2026-12");  // 2027-01-01T00:00:00Z
    for (const char* good : {"2027-01", "1999-12"}) EXPECT_TRUE(isMonthText(good)) << good;
    for (const char* bad : {"2027-13", "2027-00", "2027-1", "27-01", "2027/01", ""}) EXPECT_FALSE(isMonthText(bad)) << bad;
}

TEST(TrafficLogFile, ANewLogGetsItsFolderAndHeaderAndLinesGoOnAtItsEnd)
{
    ScratchDir dir;
    const std::string path = dir.file("state/tarvo/traffic.log");
    ASSERT_TRUE(appendEntries(systemFiles(), path, {line("2027-01-02T10:00:00Z", "originated")}).ok());
    writeBytes(path, readBytes(path) + "sent\tcut off");  // a line a crash cut off
    ASSERT_TRUE(appendEntries(systemFiles(), path, {line("2027-01-02T11:00:00Z", "sent")}).ok());
    const std::string text = readBytes(path);
    EXPECT_TRUE(text.starts_with(headerLine()));
    const LogView view = parseLog(text);
    ASSERT_EQ(view.entries.size(), 3u);
    EXPECT_EQ(view.entries[2].when, "2027-01-02T11:00:00Z");

    // Nothing to add writes nothing; a log that is a folder is refused.
    ASSERT_TRUE(updateLog(systemFiles(), path, [](const std::vector<Entry>&) { return std::vector<Entry>{}; }).ok());
    EXPECT_EQ(readBytes(path), text);
    EXPECT_EQ(appendEntries(systemFiles(), dir.file("state"), {line("x", "sent")}).error, EISDIR);
}

// Two programs logging at once (an editor saving while a send confirms):
// every line whole, none lost.
TEST(TrafficLogFile, TwoWritersAtOnceKeepEveryLineWhole)
{
    ScratchDir dir;
    const std::string path = dir.file("traffic.log");
    constexpr int linesEach = 200;
    std::vector<pid_t> writers;
    for (const char* kind : {"originated", "sent"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < linesEach; ++i) {
                Entry entry = line("2027-01-02T10:00:00Z", kind, "N0CALL", std::to_string(i));
                entry.addressee = std::string(300 + static_cast<std::size_t>(i), 'A');
                if (!appendEntries(systemFiles(), path, {entry}).ok()) _exit(1);
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const LogView view = parseLog(readBytes(path));
    ASSERT_EQ(view.entries.size(), 2u * linesEach);
    int seen[2] = {0, 0};
    for (const Entry& entry : view.entries) {
        const int i = std::stoi(entry.number);
        EXPECT_EQ(entry.addressee.size(), 300u + static_cast<std::size_t>(i));
        EXPECT_EQ(entry.station, "N0CALL");
        ++seen[entry.kind == "sent" ? 1 : 0];
    }
    EXPECT_EQ(seen[0], linesEach);
    EXPECT_EQ(seen[1], linesEach);
}

}  // namespace
