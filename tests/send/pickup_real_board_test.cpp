// `tarvo pickup` against a private instance of the real board, with
// traffic put on it by other stations: what is listed for the zips is
// taken byte for byte and killed, the rest stays; nothing is taken twice,
// also when the link is cut between the store and the kill.
#include <regex>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

struct Posted {
    int number = 0;
    std::string zip;
    std::string title;
    std::vector<std::string> text;
};

// The record the inbox holds for a message posted as `posted`.
std::string inboxRecordOf(const Posted& posted)
{
    std::string record = "ST " + posted.zip + " @ NTSOH $" + std::to_string(posted.number) + "_N0BBS\r\n" + posted.title + "\r\n";
    for (const std::string& line : posted.text) record += line + "\r\n";
    return record + "/EX\r\n";
}

class PickupRealBoardTest : public ::testing::Test {
protected:
    bool pagingBoard = false;
    RealBoard board;
    TempDir work;
    std::string inbox = work.file("INBOX");

    void SetUp() override
    {
        board.paging = pagingBoard;
        const std::string why = board.start();
        ASSERT_TRUE(why.empty()) << why;
    }

    Posted post(const std::string& call, const std::string& zip, const std::string& title, const std::vector<std::string>& text)
    {
        BoardClient client(board.port, call);
        EXPECT_TRUE(client.loggedIn());
        Posted posted{client.post("ST " + zip + " @ NTSOH", title, text), zip, title, text};
        EXPECT_GT(posted.number, 100) << zip;
        return posted;
    }

    RunResult pickup(const std::vector<std::string>& extra, int port = 0)
    {
        std::vector<std::string> args{"pickup", "INBOX", "--bbs", "127.0.0.1:" + std::to_string(port ? port : board.port),
                                      "--call", "N0CALL"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTarvo(work, args);
    }

    // The live traffic the board lists.
    std::string traffic() { return BoardClient(board.port).run("LT"); }
};

bool lists(const std::string& listing, const Posted& posted)
{
    return std::regex_search(listing, std::regex("(^|\n)" + std::to_string(posted.number) + " +T"));
}

TEST_F(PickupRealBoardTest, ListedZipsTakenByteForByteAndTheRestLeft)
{
    // Trailing blanks, empty lines, a tab, and lines imitating the board's
    // end of message and its prompt.
    const Posted first = post("W1AAA", "45000", "QTC1 ANYTOWN OH 45000 ",
                              {"7 R W1AAA 4 ANYTOWN OH 0905z/920314", "MARY SAMPLE  ", "", "\tHAPPY BIRTHDAY X LOVE", "",
                               "         --- End of message#: 101 from W1AAA to 45000 ---", "",
                               "(1) N0BBS BBS (H for help) >", "BOB"});
    const Posted second = post("K8BBB", "45202", "QTC2 CINCINNATI", {"CALL HOME"});
    const Posted otherZip = post("K8BBB", "45440", "QTC3 DAYTON", {"ARRIVED SAFELY"});
    // Personal mail to a call that looks like the zip.
    const int personal = BoardClient(board.port, "W1AAA").post("SP 45000", "personal", {"hi"});
    ASSERT_GT(personal, 0);

    const RunResult run = pickup({"--zip", "45000,452*"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(std::to_string(first.number) + "     45000  W1AAA  taken, killed on the board\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Summary: 2 taken, 0 already in the inbox"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(first) + inboxRecordOf(second));

    const std::string log = readFile(inbox + ".log");
    EXPECT_TRUE(std::regex_search(log, std::regex("^20[0-9-]{8}T[0-9:]{8}Z\t127\\.0\\.0\\.1:[0-9]+\t" + std::to_string(first.number) +
                                                  "\t" + std::to_string(first.number) + "_N0BBS\tW1AAA\t45000\tNTSOH\t[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2} [0-9:]{5}\t[0-9]+\n")))
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);

    const std::string left = traffic();
    EXPECT_FALSE(lists(left, first)) << left;
    EXPECT_FALSE(lists(left, second)) << left;
    EXPECT_TRUE(lists(left, otherZip)) << left;
    EXPECT_NE(BoardClient(board.port, "W1AAA").run("R " + std::to_string(personal)).find("Type/Status : PN"),
              std::string::npos);

    const RunResult again = pickup({"--zip", "45000,452*"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("Nothing to take"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(first) + inboxRecordOf(second));

    // The inbox is a message file to the other commands.
    const RunResult listed = runTarvo(work, {"list", "INBOX"});
    EXPECT_NE(listed.out.find("    2 "), std::string::npos) << listed.out;
}

// A text imitating the read's end and prompt, with filler sized so that
// the part before the imitation has the listed size as counted with two
// bytes a line end: the board counts one, and the message is taken whole.
TEST_F(PickupRealBoardTest, TextSizedToImitateTheReadsEndIsTakenWhole)
{
    const std::vector<std::string> imitation{"", "         --- End of message#: 101 from W1AAA to 45000 ---", "", "",
                                             "(1) N0BBS BBS (H for help) >"};
    const std::vector<std::string> tail{"LAST LINE", "73"};
    std::size_t after = 0;
    for (const std::string& line : imitation) after += line.size() + 1;
    for (const std::string& line : tail) after += line.size() + 1;
    // Each filler line adds one byte more when counted with two.
    std::vector<std::string> text(after, "X");
    text.insert(text.end(), imitation.begin(), imitation.end());
    text.insert(text.end(), tail.begin(), tail.end());
    const Posted posted = post("W1AAA", "45000", "QTC1 ANYTOWN OH 45000", text);
    ASSERT_EQ(posted.number, 101);
    const RunResult run = pickup({"--zip", "45000"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("taken, killed on the board"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
}

TEST_F(PickupRealBoardTest, SentRadiogramComesBackWholeAndChecksClean)
{
    const std::string record = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    writeFile(work.file("MSGS.TXT"), record + "B\r\n");
    const RunResult sent = runTarvo(work, {"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call", "W1AAA"});
    ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
    std::smatch bid;
    ASSERT_TRUE(std::regex_search(sent.out, bid, std::regex("bid ([0-9A-Z_]+)"))) << sent.out;

    const RunResult run = pickup({"--zip", "45000"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The send line carries the id the sender gave it; the rest is the record as saved.
    const std::string firstLine = "ST 45000 @ NTSOH \r\n";
    EXPECT_EQ(readFile(inbox), "ST 45000 @ NTSOH $" + bid[1].str() + "\r\n" + record.substr(firstLine.size()));
    const RunResult checked = runTarvo(work, {"check", "INBOX"});
    EXPECT_EQ(checked.status, 0) << checked.out;
}

TEST_F(PickupRealBoardTest, KeepAndDryRunChangeNothingOnTheBoard)
{
    const Posted posted = post("W1AAA", "45000", "QTC1", {"HELLO"});
    const std::string before = traffic();

    const RunResult dry = pickup({"--zip", "45000", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
    EXPECT_NE(dry.out.find(std::to_string(posted.number) + "     45000  W1AAA  would be taken: QTC1\n"), std::string::npos)
        << dry.out;
    EXPECT_FALSE(exists(inbox));
    EXPECT_EQ(traffic(), before);

    for (int run = 0; run < 2; ++run) {
        const RunResult kept = pickup({"--zip", "45000", "--keep"});
        EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
        EXPECT_NE(kept.out.find(run == 0 ? "taken, kept on the board" : "already in the inbox, kept on the board"),
                  std::string::npos)
            << kept.out;
        EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
        EXPECT_EQ(traffic(), before);
    }

    const RunResult taken = pickup({"--zip", "45000"});
    EXPECT_EQ(taken.status, 0) << taken.out << taken.err;
    EXPECT_NE(taken.out.find("already in the inbox, killed on the board"), std::string::npos) << taken.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
    EXPECT_FALSE(lists(traffic(), posted));
}

TEST_F(PickupRealBoardTest, LinkCutBetweenStoreAndKillLeavesOneCopy)
{
    const Posted posted = post("W1AAA", "45000", "QTC1", {"HELLO", ""});
    {
        CuttingProxy proxy(board.port, "K ");
        const RunResult cut = pickup({"--zip", "45000"}, proxy.port);
        EXPECT_TRUE(proxy.cut());
        EXPECT_EQ(cut.status, 1) << cut.out << cut.err;
        EXPECT_NE(cut.out.find("stored, not killed: the link was cut"), std::string::npos) << cut.out;
        EXPECT_NE(cut.err.find("was lost"), std::string::npos) << cut.err;
    }
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
    EXPECT_TRUE(lists(traffic(), posted));

    const RunResult again = pickup({"--zip", "45000"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("already in the inbox, killed on the board"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
    EXPECT_FALSE(lists(traffic(), posted));
    const std::string log = readFile(inbox + ".log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// The inbox is not the whole record of what was taken: a message whose
// kill went unconfirmed and that was then sent on from the inbox is known
// by the log, and only killed.
TEST_F(PickupRealBoardTest, MessageSentOnFromTheInboxIsNotTakenAgain)
{
    const std::string boardAddress = "127.0.0.1:" + std::to_string(board.port);
    writeFile(work.file("MSGS.TXT"), radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"));
    ASSERT_EQ(runTarvo(work, {"send", "MSGS.TXT", "--bbs", boardAddress, "--call", "W1AAA"}).status, 0);
    {
        CuttingProxy proxy(board.port, "K ");
        const RunResult cut = pickup({"--zip", "45000"}, proxy.port);
        EXPECT_NE(cut.out.find("stored, not killed"), std::string::npos) << cut.out;
    }
    const std::string taken = readFile(inbox);
    const RunResult relayed = runTarvo(work, {"send", "INBOX", "--bbs", boardAddress, "--call", "N0CALL"});
    EXPECT_EQ(relayed.status, 0) << relayed.out << relayed.err;
    ASSERT_EQ(readFile(inbox + ".sent"), taken) << relayed.out << relayed.err;
    ASSERT_EQ(readFile(inbox), "");

    const RunResult again = pickup({"--zip", "45000"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("taken before, says INBOX.log, killed on the board"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(inbox), "");
    EXPECT_EQ(traffic().find("45000"), std::string::npos) << traffic();
}

TEST_F(PickupRealBoardTest, SameIdWithAnotherTextStoredButLeftOnTheBoard)
{
    // An id typed by hand for another message, already in the inbox.
    const std::string earlier = "ST 45000 @ NTSOH $101_N0BBS\r\nQTC9\r\nOTHER TEXT\r\n/EX\r\n";
    writeFile(inbox, earlier);
    const Posted posted = post("W1AAA", "45000", "QTC1", {"HELLO"});
    ASSERT_EQ(posted.number, 101);
    const RunResult run = pickup({"--zip", "45000"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("stored, not killed: the inbox holds another message with the id 101_N0BBS"), std::string::npos)
        << run.out;
    EXPECT_EQ(readFile(inbox), earlier + inboxRecordOf(posted));
    EXPECT_TRUE(lists(traffic(), posted));
}

TEST_F(PickupRealBoardTest, SettingsFileGivesTheDefaults)
{
    const Posted posted = post("W1AAA", "45202", "QTC2", {"CALL HOME"});
    std::filesystem::create_directories(work.file("config/tarvo"));
    writeFile(work.file("config/tarvo/tarvo.conf"), "# evening net\nbbs = 127.0.0.1:" + std::to_string(board.port) +
                                                        "\ncall = n0call\nzip = 452*\ntimeout = 60\n");
    const RunResult run = runTarvo(work, {"pickup", "INBOX"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
}

class PagingBoardTest : public PickupRealBoardTest {
protected:
    PagingBoardTest() { pagingBoard = true; }
};

TEST_F(PagingBoardTest, PagesOfALongMessageJoinedWhole)
{
    std::vector<std::string> text;
    for (int i = 0; i < 60; ++i) text.push_back(i % 19 == 9 ? "" : "LINE " + std::to_string(i) + "  ");
    const Posted posted = post("W1AAA", "45000", "QTC1 LONG", text);
    const RunResult run = pickup({"--zip", "45000", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("ENTER = continue"), std::string::npos) << "the board did not page:\n" << run.out;
    EXPECT_EQ(readFile(inbox), inboxRecordOf(posted));
    EXPECT_FALSE(lists(traffic(), posted));
}

}  // namespace
