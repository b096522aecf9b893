// The traffic log of `tarvo send` and `tarvo pickup` against a private
// instance of the real board: a line for each message the board confirmed
// or the pickup stored, with the board's number, the id and the link; and
// a send killed at each of its writes and syncs, after which the next send
// leaves every message on the board once and every one with its line once.
#include <map>
#include <regex>

#include "send_fixture.h"
#include "send_records.h"
#include "traffic/traffic_log.h"

namespace {

using namespace sendtest;

class TrafficLogBoardTest : public RealBoardSendTest {
protected:
    std::vector<traffic::Entry> logged() const
    {
        return traffic::parseLog(readFile(work.file("state/tarvo/traffic.log"))).entries;
    }

    std::vector<traffic::Entry> linesOf(std::string_view kind) const
    {
        std::vector<traffic::Entry> lines;
        for (const traffic::Entry& entry : logged())
            if (entry.kind == kind) lines.push_back(entry);
        return lines;
    }

    // `tarvo send` killed at the `n`th call of `syscall`; its status (137
    // when the kill came, the send's own status when it ended first).
    int sendKilledAt(const std::string& syscall, int n)
    {
        std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                                      "-e", "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n),
                                      TARVO_BINARY};
        const std::vector<std::string> args = sendArgs();
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = spawnProgram(argv, work.file("killed.out"), work.file("killed.err"), runEnvironment(work, {}),
                                       work.path.c_str());
        return pid < 0 ? -1 : waitStatusWithin(pid, patience);
    }
};

TEST_F(TrafficLogBoardTest, EachConfirmedMessageIsLoggedOnceWithTheBoardsNumberAndId)
{
    const std::string a = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    const std::string b = radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN");
    writeFile(file, a + b);
    const RunResult run = runTarvo(work, sendArgs());
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::vector<traffic::Entry> sent = linesOf("sent");
    ASSERT_EQ(sent.size(), 2u) << readFile(work.file("state/tarvo/traffic.log"));
    for (std::size_t i = 0; i < 2; ++i) {
        const traffic::Entry& line = sent[i];
        const std::string number = std::to_string(7 + i);
        EXPECT_EQ(line.station + " " + line.number, "N0CALL " + number);
        const std::regex shown("(^|\n)" + number + " [^\n]*delivered as #" + line.boardNumber + ", bid " + line.bid + "\n");
        EXPECT_TRUE(std::regex_search(run.out, shown)) << run.out << line.boardNumber;
        EXPECT_FALSE(line.bid.empty());
        EXPECT_EQ(line.board, "127.0.0.1:" + std::to_string(board.port));
        EXPECT_EQ(line.link + " " + line.radio, "telnet no");
        EXPECT_EQ(line.file, file);
        EXPECT_EQ(line.mark, "");
    }
    EXPECT_NE(sent[0].bid, sent[1].bid);
    EXPECT_NE(run.out.find(", bid " + sent[0].bid), std::string::npos) << run.out;  // the id the board took
    // The station's own records no editor logged (written here by hand) are
    // logged once, marked as found later.
    const std::vector<traffic::Entry> originated = linesOf("originated");
    ASSERT_EQ(originated.size(), 2u);
    EXPECT_EQ(originated[0].mark, "recovered");

    // Sent again after a cut-off before the file was rewritten: the board
    // holds both, and no second line is written.
    writeFile(file, a + b);
    const RunResult again = runTarvo(work, sendArgs());
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(linesOf("sent").size(), 2u);
    EXPECT_EQ(linesOf("originated").size(), 2u);
}

TEST_F(TrafficLogBoardTest, EachStoredMessageIsLoggedAsReceived)
{
    BoardClient client(board.port, "W1AW");
    ASSERT_TRUE(client.loggedIn());
    const int number = client.post("ST 45000 @ NTSOH", "NTS TRAFFIC TO 45000",
                                   {"12 R W1AW 3 NEWINGTON CT 1000z/270102", "MARY SAMPLE", "CENTERVILLE OH 45000",
                                    "CALL HOME SOON", "JOE"});
    ASSERT_GT(number, 100);
    const RunResult run = runTarvo(work, {"pickup", "INBOX", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call",
                                          "N0CALL", "--zip", "45000"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<traffic::Entry> received = linesOf("received");
    ASSERT_EQ(received.size(), 1u) << readFile(work.file("state/tarvo/traffic.log"));
    const traffic::Entry& line = received[0];
    EXPECT_EQ(line.boardNumber, std::to_string(number));
    EXPECT_EQ(line.bid, std::to_string(number) + "_N0BBS");
    EXPECT_EQ(line.file, work.file("INBOX"));
    EXPECT_EQ(line.link + " " + line.radio, "telnet no");
    EXPECT_EQ(line.station + " " + line.number + " " + line.zip, "W1AW 12 45000");
    EXPECT_EQ(line.mark, "");

    // A pickup that finds the message in the inbox without its line (cut
    // off between the two) adds the line once, marked as found later.
    std::string logText = readFile(work.file("state/tarvo/traffic.log"));
    writeFile(work.file("state/tarvo/traffic.log"), logText.substr(0, logText.find('\n') + 1));
    const RunResult next = runTarvo(work, {"pickup", "INBOX", "--bbs", "127.0.0.1:" + std::to_string(board.port),
                                           "--call", "N0CALL", "--zip", "45000"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    ASSERT_EQ(linesOf("received").size(), 1u);
    EXPECT_EQ(linesOf("received")[0].mark, "recovered");
}

// Killed at each write and at each sync of a send, then sent again: each
// message is on the board once, and each has one sent line. Each round
// sends messages to zips of its own, so the board's earlier rounds do not
// count.
TEST_F(TrafficLogBoardTest, ASendKilledAtEachStepLeavesNoMessageWithoutItsLineAndNoLineWithoutItsMessage)
{
    int round = 0;
    int kills = 0;
    for (const std::string syscall : {"pwrite64", "fsync"}) {
        for (int n = 1; n < 40; ++n, ++round) {
            const std::string zips[] = {std::to_string(45100 + 2 * round), std::to_string(45101 + 2 * round)};
            const std::string records = radiogram(7, zips[0], "OH", "HAPPY BIRTHDAY X LOVE") +
                                        radiogram(8, zips[1], "OH", "CALL HOME WHEN YOU CAN");
            writeFile(file, records);
            std::filesystem::remove(file + ".sent");
            std::filesystem::remove(work.file("state/tarvo/traffic.log"));
            if (sendKilledAt(syscall, n) != 137) break;  // it ended before the nth call
            ++kills;
            const RunResult next = runTarvo(work, sendArgs());
            ASSERT_EQ(next.status, 0) << syscall << " " << n << "\n" << next.out << next.err;

            const std::string listed = BoardClient(board.port).run("L 100-");
            std::map<std::string, int> linesByZip;
            for (const traffic::Entry& entry : linesOf("sent")) ++linesByZip[entry.zip];
            for (const std::string& zip : zips) {
                std::size_t onBoard = 0;
                for (std::size_t at = listed.find(zip + " @NTSOH"); at != std::string::npos;
                     at = listed.find(zip + " @NTSOH", at + 1))
                    ++onBoard;
                EXPECT_EQ(onBoard, 1u) << syscall << " " << n << " " << zip << "\n" << listed;
                EXPECT_EQ(linesByZip[zip], 1) << syscall << " " << n << " " << zip;
            }
            EXPECT_EQ(linesByZip.size(), 2u) << syscall << " " << n;
            EXPECT_EQ(linesOf("originated").size(), 2u) << syscall << " " << n;
            EXPECT_EQ(readFile(file + ".sent"), records) << syscall << " " << n;
        }
    }
    EXPECT_GT(kills, 4);
}

}  // namespace
