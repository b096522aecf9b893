// `tarvo send` against a private instance of the real board: messages
// delivered and read back identical, a resend that makes no second copy,
// and a board that is not running.
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

class RealBoardTest : public RealBoardSendTest {};

// The board's number for the message numbered `number` in the progress lines.
int boardNumberOf(const std::string& out, int number)
{
    const std::regex line("(^|\n)" + std::to_string(number) + " [^\n]*delivered as #([0-9]+), bid ");
    std::smatch match;
    return std::regex_search(out, match, line) ? std::stoi(match[2]) : 0;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string bodyOf(const std::string& record)
{
    // The lines after the subject, without "/EX": what the board holds as the text.
    const std::size_t subjectEnd = record.find("\r\n", record.find("\r\n") + 2) + 2;
    return record.substr(subjectEnd, record.rfind("/EX") - subjectEnd);
}

TEST_F(RealBoardTest, SeveralMessagesDeliveredAndReadBackIdentical)
{
    const std::string records[] = {
        radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"),
        radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN"),
        radiogram(9, "45440", "OH", "ARRIVED SAFELY X ALL WELL"),
    };
    const std::string noRoute = radiogram(10, "10001", "NY", "SEE YOU SOON", "NEW YORK");
    writeFile(file, records[0] + records[1] + records[2] + noRoute + "B\r\n");

    const RunResult run = send();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(", no forwarding route"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("4 delivered"), std::string::npos) << run.out;

    BoardClient client(board.port);
    ASSERT_TRUE(client.loggedIn());
    for (int i = 0; i < 3; ++i) {
        const int number = boardNumberOf(run.out, 7 + i);
        ASSERT_GT(number, 100) << run.out;
        const std::string shown = client.run("R " + std::to_string(number));
        EXPECT_NE(shown.find("Subject     : NTS TRAFFIC TO " + records[i].substr(3, 5) + " \r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(bodyOf(records[i]) + "\r\n         --- End of message#: " + std::to_string(number)),
                  std::string::npos)
            << shown;
    }
    EXPECT_NE(client.run("L 100-").find("10001 @NTSNY"), std::string::npos);

    // The log-off line was never a message: it stays.
    EXPECT_EQ(readFile(file), "B\r\n");
    EXPECT_EQ(readFile(file + ".sent"), records[0] + records[1] + records[2] + noRoute);
}

TEST_F(RealBoardTest, ResendMakesNoSecondCopy)
{
    const std::string a = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    // Were its send line refused and the rest sent anyway, this text line
    // would delete the first message.
    const std::string b = radiogram(8, "10001", "NY", "K 101", "NEW YORK");
    writeFile(file, a + b);
    const RunResult run = send();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(boardNumberOf(run.out, 7), 101) << run.out;
    const std::string listed = BoardClient(board.port).run("L 100-");

    // As after a cut-off before FILE was rewritten: the records are back.
    writeFile(file, a + b);
    const RunResult again = send();
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("2 already on the board"), std::string::npos) << again.out;

    BoardClient client(board.port);
    EXPECT_EQ(client.run("L 100-"), listed);
    EXPECT_NE(client.run("R 101").find("HAPPY BIRTHDAY X LOVE"), std::string::npos);
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(readFile(file + ".sent"), a + b);
}

TEST_F(RealBoardTest, HeldBackMessageStaysAndTheRestGoes)
{
    const std::string good = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    std::string faulty = radiogram(8, "45000", "OH", "K 101");
    faulty.replace(faulty.find(" 2 ANYTOWN"), 2, " 9");  // a wrong check
    writeFile(file, good + faulty + "B\r\n");

    const RunResult run = send();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("held back, line 13: check 9"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(file), faulty + "B\r\n");
    EXPECT_EQ(readFile(file + ".sent"), good);
    EXPECT_EQ(countOf(BoardClient(board.port).run("L 100-"), "@NTSOH"), 1);
}

// A record with `id` typed on its send line.
std::string withBid(std::string record, const std::string& id)
{
    const std::size_t end = record.find("\r\n");
    return record.replace(0, end, record.substr(0, end) + "$" + id);
}

// Two sends on one file at once: the second stops at once, before its
// login, and the board holds each message once.
TEST_F(RealBoardTest, SecondSendOnTheSameFileStopsAtOnce)
{
    const std::string a = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    const std::string b = radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN");
    writeFile(file, a + b);
    // The first send's link waits at a gate the test opens.
    ASSERT_EQ(mkfifo(work.file("gate").c_str(), 0600), 0);
    writeFile(work.file("relay.sh"), "read go < gate\nexec 3<>/dev/tcp/127.0.0.1/" + std::to_string(board.port) +
                                         "\ncat <&0 >&3 &\ncat <&3\nkill $!\n");
    const std::vector<std::string> argv{TARVO_BINARY, "send", "MSGS.TXT", "--via", "exec bash relay.sh", "--call", "N0CALL"};
    const pid_t first = spawnProgram(argv, work.file("first.out"), work.file("first.err"), runEnvironment(work, {}), work.path.c_str());
    ASSERT_GT(first, 0);
    const int gate = open(work.file("gate").c_str(), O_WRONLY | O_CLOEXEC);  // returns once the first send's link waits
    ASSERT_GE(gate, 0);

    const RunResult second = send();
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("tarvo send: MSGS.TXT is in use by another send or pickup"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");

    ASSERT_EQ(write(gate, "go\n", 3), 3);
    close(gate);
    EXPECT_EQ(waitStatusWithin(first, patience), 0) << readFile(work.file("first.err"));
    const std::string listed = BoardClient(board.port).run("L 100-");
    EXPECT_EQ(countOf(listed, "45000 @NTSOH"), 1) << listed;
    EXPECT_EQ(countOf(listed, "45202 @NTSOH"), 1) << listed;
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(readFile(file + ".sent"), a + b);
}

// Two different messages with one id typed on both send lines: the second
// is held back by the check (both lines named) and stays; it is not filed
// as on the board.
TEST_F(RealBoardTest, SharedBulletinIdHoldsTheSecondBack)
{
    const std::string a = withBid(radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"), "N0CALLDAY1");
    const std::string b = withBid(radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN"), "N0CALLDAY1");
    writeFile(file, a + b);
    const RunResult run = send();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("held back, line 11: the bulletin id N0CALLDAY1 is on the send line at line 1 too"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile(file), b);
    EXPECT_EQ(readFile(file + ".sent"), a);
    EXPECT_EQ(countOf(BoardClient(board.port).run("L 100-"), "@NTSOH"), 1);
}

// A board that refuses the call says so at once, and so does the run,
// in the board's words, without waiting out the time limit.
TEST(SendCommandTest, RefusedLoginEndsAtOnceInTheBoardsWords)
{
    RealBoard board;
    board.registeredOnly = true;
    ASSERT_EQ(board.start(), "");
    TempDir work;
    writeFile(work.file("MSGS.TXT"), radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"));
    const auto began = Clock::now();
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call",
                                          "N0XYZ", "--timeout", "60"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("login refused by 127.0.0.1:" + std::to_string(board.port) + ": Unregistered callsign"),
              std::string::npos)
        << run.err;
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(readFile(work.file("MSGS.TXT")), radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"));
}

TEST(SendCommandTest, BoardNotRunning)
{
    TempDir work;
    const std::string bytes = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE") + "B\r\n";
    writeFile(work.file("MSGS.TXT"), bytes);
    const int port = freeLoopbackPort();  // nothing listens there
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(port), "--call", "N0CALL"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tarvo: cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(work.file("MSGS.TXT")), bytes);
    EXPECT_FALSE(exists(work.file("MSGS.TXT.sent")));
}

TEST(SendCommandTest, WrongCommandLinesAndUnreadableFiles)
{
    TempDir work;
    writeFile(work.file("MSGS.TXT"), radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"));
    writeFile(work.file("EMPTY"), "");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"send"}, "no message file given"},
        {{"send", "MSGS.TXT", "--call", "N0CALL"}, "give the board with --bbs"},
        {{"send", "MSGS.TXT", "--bbs", "localhost"}, "give your call sign"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--via", "x", "--call", "N0CALL"}, "not both"},
        {{"send", "MSGS.TXT", "--bbs", "localhost:99999", "--call", "N0CALL"}, "--bbs takes HOST"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0\x1b[2J"}, "--call takes a call sign"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0CALL", "--timeout", "0"}, "--timeout takes"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0CALL", "--password", "hunter2"}, "a password on the command line is refused"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0CALL", "--password=hunter2"}, "a password on the command line is refused"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0CALL", "--password-file", "/nonexistent"}, "cannot read the password file"},
        {{"send", "MSGS.TXT", "--bbs", "localhost", "--call", "N0CALL", "--password-file", "EMPTY"},
         "cannot read the password file EMPTY: it is empty"},
        {{"send", "MSGS.TXT", "--frobnicate"}, "unknown option --frobnicate"},
        {{"send", "MISSING.TXT", "--bbs", "localhost", "--call", "N0CALL"}, "cannot read MISSING.TXT: No such file or directory"},
        {{"send", ".", "--bbs", "localhost", "--call", "N0CALL"}, "cannot read .: Is a directory"},
    };
    for (const Case& c : cases) {
        const RunResult run = runTarvo(work, c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.err;
        EXPECT_FALSE(exists(work.file("MISSING.TXT")));
    }
}

TEST(SendCommandTest, DryRunShowsTheLinesAndTouchesNothing)
{
    TempDir work;
    const std::string bytes = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE") + "K 12\r\nB\r\n";
    writeFile(work.file("MSGS.TXT"), bytes);
    const RunResult run = runTarvo(work, {"send", "MSGS.TXT", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("  > ST 45000 @ NTSOH \\$[0-9A-Z]{12}\n  > NTS TRAFFIC TO 45000 \n")))
        << run.out;
    EXPECT_NE(run.out.find("  > /EX\n  > B\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("K 12"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(work.file("MSGS.TXT")), bytes);
    EXPECT_FALSE(exists(work.file("MSGS.TXT.sent")));
}

}  // namespace
