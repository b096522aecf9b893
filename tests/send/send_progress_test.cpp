// The status line of a send on a slow link: on a terminal it is rewritten
// in place while the link comes up and while the board is awaited, and a
// link that is slow to come up is said once; on a pipe only the decided
// lines come, and --quiet leaves the summary alone.
#include <future>
#include <pty.h>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

const std::string message = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");

// Reads the terminal's side of `master` until `text` has come.
bool seen(int master, std::string& shown, const std::string& text)
{
    return readUntil(master, shown, [&text](const std::string& b) { return b.find(text) != std::string::npos; },
                     Clock::now() + patience);
}

struct ProgressTest : ::testing::Test {
    FakeBoard board;
    TempDir work;
    std::promise<void> greet, confirm;

    ProgressTest()
    {
        writeFile(work.file("MSGS.TXT"), message);
        // The board speaks, and confirms the message, only when the test
        // has seen what the sender shows meanwhile.
        board.beforeGreeting = [this] { (void)greet.get_future().wait_for(patience); };
        board.override = [this, bid = std::make_shared<std::string>()](const std::string& line) -> std::optional<FakeReply> {
            if (line.starts_with("ST ")) *bid = line.substr(line.find('$') + 1);
            if (line != "/EX") return std::nullopt;
            (void)confirm.get_future().wait_for(patience);
            return FakeReply{"Message # 102 is sent @ N0HUB    Bid: " + *bid + "  Size: 10 bytes\r\n" + FakeBoard::prompt()};
        };
        board.serve();
    }

    static std::vector<std::string> argv(int port)
    {
        return {TARVO_BINARY, "send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(port), "--call", "N0CALL"};
    }
};

TEST_F(ProgressTest, OnATerminalTheStatusLineIsRewrittenInPlace)
{
    int master = -1, terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const pid_t pid = spawnProgram(argv(board.port), work.file("run.out"), {}, runEnvironment(work, {}),
                                   work.path.c_str(), -1, terminal);
    ASSERT_GT(pid, 0);
    close(terminal);

    std::string shown;
    EXPECT_TRUE(seen(master, shown, "\rconnected, logging in, 1 s")) << shown;
    // Said once, however long the board stays silent.
    EXPECT_TRUE(seen(master, shown, "tarvo send: the link is not up after 10 s: waiting for the board's login prompt\r\n"))
        << shown;
    greet.set_value();
    EXPECT_TRUE(seen(master, shown, "\rmessage 1 of 1: sent, waiting for the board, 1 s")) << shown;
    confirm.set_value();
    EXPECT_EQ(waitStatusWithin(pid, patience), 0);
    (void)seen(master, shown, "\x04");  // the rest, up to the end of the terminal's output
    close(master);
    const std::string out = readFile(work.file("run.out"));
    EXPECT_NE(out.find("7     45000  OH  delivered"), std::string::npos) << out;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    // The status line is cleared at the end: blanks over it, back at its start.
    EXPECT_TRUE(shown.ends_with(" \r")) << shown;
}

TEST_F(ProgressTest, OnAPipeOnlyTheDecidedLines)
{
    for (const bool quiet : {false, true}) {
        FakeBoard plain;
        plain.serve();
        writeFile(work.file("MSGS.TXT"), message);
        std::filesystem::remove(work.file("MSGS.TXT.sent"));
        std::vector<std::string> args = argv(plain.port);
        if (quiet) args.push_back("--quiet");
        args.erase(args.begin());
        const RunResult run = runTarvo(work, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.find("45000  OH  delivered") != std::string::npos, !quiet) << run.out;
        EXPECT_NE(run.out.find("Summary: 1 delivered"), std::string::npos) << run.out;
    }
}

}  // namespace
