// `tarvo send` against private LinBPQ and JNOS instances built from the
// sources beside this repository (../shared/peers): delivery proved in
// each board's words, each board's store read back byte for byte, resends
// answered "already on the board", a new user's first login, refused
// logins seen at once, and copies the board stored altered.
#include <cstdlib>
#include <regex>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

std::string peersDir()
{
    if (const char* dir = std::getenv("TARVO_PEERS_DIR")) return dir;
    return TARVO_PEERS_DIR;
}

// Skips the test where the peers are not there, unless the run requires
// them (CI does): then their absence fails it.
#define REQUIRE_PEERS()                                                                                      \
    do {                                                                                                     \
        if (!exists(peersDir() + "/linbpq/start.sh") || !exists(peersDir() + "/jnos/start.sh")) {            \
            const char* required = std::getenv("TARVO_REQUIRE_BOARDS");                                      \
            if (required != nullptr && std::string(required) == "1")                                         \
                FAIL() << "the test boards are missing: " << peersDir() << " has no linbpq/ and jnos/";      \
            GTEST_SKIP() << "the test boards are missing: " << peersDir()                                    \
                         << " (../shared/peers beside the clone) has no linbpq/start.sh and jnos/start.sh";  \
        }                                                                                                    \
    } while (0)

// A private instance of one of the peer boards, started by its own script
// on a free loopback port, stopped when the test ends.
class PeerBoard {
public:
    std::string kind;  // "linbpq" or "jnos"
    TempDir dir{"/tmp/tarvo-peer-XXXXXX"};
    int port = 0;

    explicit PeerBoard(std::string k) : kind(std::move(k)) {}
    ~PeerBoard() { stop(); }

    std::string start(const std::vector<std::string>& flags = {}, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> environment = env;
        environment.push_back("LINBPQ_BUILD=" TARVO_PEERS_BUILD "/linbpq");
        environment.push_back("JNOS_BUILD=" TARVO_PEERS_BUILD "/jnos");
        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = freeLoopbackPort();
            std::vector<std::string> argv{"/bin/bash", peersDir() + "/" + kind + "/start.sh", home(), std::to_string(port)};
            argv.insert(argv.end(), flags.begin(), flags.end());
            const pid_t pid = spawnProgram(argv, dir.file("start.out"), dir.file("start.err"), environment);
            if (pid >= 0 && waitStatusWithin(pid, std::chrono::minutes(5)) == 0) return {};
            why = kind + " did not start: " + readFile(dir.file("start.err")).substr(0, 2000);
            stop();
        }
        return why;
    }

    void stop()
    {
        if (!exists(home())) return;
        const pid_t pid = spawnProgram({"/bin/bash", peersDir() + "/" + kind + "/stop.sh", home()}, dir.file("stop.out"),
                                       dir.file("stop.err"));
        if (pid >= 0) (void)waitStatusWithin(pid, std::chrono::seconds(30));
    }

    std::string home() const { return dir.file("board"); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }

    // Every message body the board holds, as it stored it.
    std::string store() const
    {
        if (kind == "jnos") return readFile(home() + "/spool/mail/ntsoh.txt");
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(home() + "/Mail"))
            if (entry.path().extension() == ".mes") all += readFile(entry.path());
        return all;
    }
};

// The text lines of a record, each ended as `lineEnd`.
std::string bodyOf(const std::string& record, const std::string& lineEnd)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < record.size();) {
        const std::size_t end = record.find("\r\n", at);
        lines.push_back(record.substr(at, end - at));
        at = end + 2;
    }
    std::string body;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) body += lines[i] + lineEnd;
    return body;
}

struct BoardCase {
    const char* name;
    const char* kind;
    std::vector<std::string> flags;
    std::vector<std::string> env;
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class PeerSendTest : public ::testing::TestWithParam<BoardCase> {
protected:
    TempDir work;
    std::string file = work.file("MSGS.TXT");

    RunResult send(const PeerBoard& board, const std::vector<std::string>& extra = {}, const std::string& call = "N0CALL",
                   const std::string& password = "test", const std::string& address = {})
    {
        std::vector<std::string> args{"send", "MSGS.TXT", "--bbs", address.empty() ? board.address() : address,
                                      "--call", call, "--timeout", "8"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTarvo(work, args, {"TARVO_BBS_PASSWORD=" + password});
    }
};

std::size_t count(const std::string& text, const std::string& word)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Three radiograms reach the board whole, proved in its words; a resend
// is answered "already on the board" for each. JNOS only queues them at
// first: the next run proves them.
TEST_P(PeerSendTest, DeliveredWholeAndTheResendIsAlreadyOnTheBoard)
{
    REQUIRE_PEERS();
    const BoardCase& c = GetParam();
    // fbb's delivery is proved by the tests of the real fbb board.
    if (std::string(c.kind) == "fbb") GTEST_SKIP() << "fbb's delivery is proved by RealBoardTest";
    PeerBoard board(c.kind);
    ASSERT_EQ(board.start(c.flags, c.env), "");
    const std::vector<std::string> records{radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"),
                                           radiogram(8, "45001", "OH", "GET WELL SOON"),
                                           radiogram(9, "45002", "OH", "CALL HOME")};
    const std::string all = records[0] + records[1] + records[2];
    writeFile(file, all);
    const bool jnos = board.kind == "jnos";
    RunResult first = send(board, {"--verbose"});
    EXPECT_NE(first.out.find(jnos ? "* board: jnos" : "* board: bpq"), std::string::npos) << first.out;
    if (jnos) {
        EXPECT_EQ(first.status, 1) << first.out << first.err;
        EXPECT_EQ(count(first.out, "queued, not proved: "), 3u) << first.out;
        EXPECT_EQ(readFile(file), all);
        // The board files what it queued a few seconds later.
        const Clock::time_point deadline = Clock::now() + patience;
        while (count(board.store(), "X-BBS-Msg-Type: T") < 3 && Clock::now() < deadline) poll(nullptr, 0, 200);
        first = send(board);
        EXPECT_EQ(count(first.out, "already on the board, bid "), 3u) << first.out << first.err;
    } else {
        EXPECT_EQ(count(first.out, "delivered as #"), 3u) << first.out << first.err;
    }
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(readFile(file), "");
    const std::string stored = board.store();
    for (const std::string& record : records) {
        const std::string body = bodyOf(record, jnos ? "\n" : "\r\n");
        EXPECT_EQ(count(stored, jnos ? "\n\n" + body + "\n" : body), 1u) << "not stored whole once:\n" << body;
    }
    writeFile(file, all);
    const RunResult again = send(board);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(count(again.out, "already on the board, bid "), 3u) << again.out;
}

INSTANTIATE_TEST_SUITE_P(Boards, PeerSendTest,
                         ::testing::Values(BoardCase{"Fbb", "fbb", {}, {}},
                                           BoardCase{"LinBpqUser", "linbpq", {"--fresh"}, {}},
                                           BoardCase{"LinBpqCallsign", "linbpq", {"--fresh"}, {"LINBPQ_LOGINPROMPT=Callsign :"}},
                                           BoardCase{"JnosStock", "jnos", {"--fresh"}, {}},
                                           BoardCase{"JnosCrOnly", "jnos", {"--fresh", "--cronly"}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pickup of the station's traffic (one zip given whole, one by a prefix)
// leaves another station's on the board, and a second pickup takes
// nothing. fbb is in the table too.
TEST_P(PeerSendTest, PickupTakesTheStationsTrafficOnce)
{
    REQUIRE_PEERS();
    const BoardCase& c = GetParam();
    PeerBoard peer(c.kind);
    RealBoard fbb;
    const bool isFbb = std::string(c.kind) == "fbb";
    ASSERT_EQ(isFbb ? fbb.start() : peer.start(c.flags, c.env), "");
    const std::string address = isFbb ? "127.0.0.1:" + std::to_string(fbb.port) : peer.address();
    writeFile(file, radiogram(7, "45000", "OH", "HAPPY BIRTHDAY") + radiogram(8, "45231", "OH", "GET WELL SOON") +
                        radiogram(9, "45999", "OH", "NOT FOR US"));
    const RunResult posted = send(peer, {}, "N9EEE", "test", address);
    if (std::string(c.kind) == "jnos") {
        // Queued first; the resend once filed proves all three.
        const Clock::time_point deadline = Clock::now() + patience;
        while (count(peer.store(), "X-BBS-Msg-Type: T") < 3 && Clock::now() < deadline) poll(nullptr, 0, 200);
        (void)send(peer, {}, "N9EEE", "test", address);
    }
    ASSERT_EQ(readFile(file), "") << posted.out << posted.err;
    const std::vector<std::string> pickup{"pickup", "INBOX.TXT", "--bbs", address, "--call", "N0CALL", "--zip", "45000,452*",
                                          "--timeout", "8"};
    const RunResult first = runTarvo(work, pickup, {"TARVO_BBS_PASSWORD=test"});
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(count(first.out, "taken, killed on the board"), 2u) << first.out << first.err;
    const std::string inbox = readFile(work.file("INBOX.TXT"));
    EXPECT_NE(inbox.find(bodyOf(radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"), "\r\n")), std::string::npos) << inbox;
    EXPECT_NE(inbox.find(bodyOf(radiogram(8, "45231", "OH", "GET WELL SOON"), "\r\n")), std::string::npos) << inbox;
    EXPECT_EQ(inbox.find("NOT FOR US"), std::string::npos);
    const RunResult second = runTarvo(work, pickup, {"TARVO_BBS_PASSWORD=test"});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("Nothing to take"), std::string::npos) << second.out << second.err;
    std::vector<std::string> other = pickup;
    other[7] = "45999";
    const RunResult foreign = runTarvo(work, other, {"TARVO_BBS_PASSWORD=test"});
    EXPECT_EQ(count(foreign.out, "taken, killed on the board"), 1u) << foreign.status << foreign.out << foreign.err;
}

// The link cut as the kill goes out: the message is in the inbox and
// still on the board; the next pickup stores nothing twice and kills it.
TEST_P(PeerSendTest, PickupCutBeforeTheKillTakesNothingTwice)
{
    REQUIRE_PEERS();
    const BoardCase& c = GetParam();
    if (std::string(c.kind) == "fbb") GTEST_SKIP() << "fbb's is PickupRealBoardTest's";
    PeerBoard board(c.kind);
    ASSERT_EQ(board.start(c.flags, c.env), "");
    const std::string record = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    writeFile(file, record);
    (void)send(board, {}, "N9EEE");
    if (std::string(c.kind) == "jnos") {
        const Clock::time_point deadline = Clock::now() + patience;
        while (count(board.store(), "X-BBS-Msg-Type: T") < 1 && Clock::now() < deadline) poll(nullptr, 0, 200);
    }
    const auto pickup = [&](int port) {
        return runTarvo(work, {"pickup", "INBOX.TXT", "--bbs", "127.0.0.1:" + std::to_string(port), "--call", "N0CALL",
                               "--zip", "45000", "--timeout", "8"},
                        {"TARVO_BBS_PASSWORD=test"});
    };
    {
        CuttingProxy proxy(board.port, "K ");
        const RunResult cut = pickup(proxy.port);
        EXPECT_EQ(cut.status, 1) << cut.out << cut.err;
        EXPECT_TRUE(proxy.cut());
    }
    const std::string inbox = readFile(work.file("INBOX.TXT"));
    EXPECT_EQ(count(inbox, "/EX\r\n"), 1u) << inbox;
    const RunResult again = pickup(board.port);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("already in the inbox"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(work.file("INBOX.TXT")), inbox);
    const RunResult last = pickup(board.port);
    EXPECT_NE(last.out.find("Nothing to take"), std::string::npos) << last.out << last.err;
}

class PeerLoginTest : public PeerSendTest {};

// A new user's name question is answered with the call, not with the send
// line; a wrong password is a refused login at once, in the board's words.
TEST_F(PeerLoginTest, NewUserAndRefusedLogins)
{
    REQUIRE_PEERS();
    PeerBoard bpq("linbpq");
    ASSERT_EQ(bpq.start({"--fresh"}), "");
    writeFile(file, radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"));
    const RunResult newUser = send(bpq, {"--verbose"}, "N0NEWB");
    EXPECT_EQ(newUser.status, 0) << newUser.out << newUser.err;
    EXPECT_NE(newUser.out.find("Please enter your Name\n< >\n> N0NEWB"), std::string::npos) << newUser.out;

    struct Refusal {
        std::string kind, words;
    };
    for (const Refusal& r : {Refusal{"linbpq", "password:"}, Refusal{"jnos", "Login incorrect"}}) {
        // A fresh JNOS each time: a bad login may block its one client address.
        PeerBoard board(r.kind);
        ASSERT_EQ(board.start({"--fresh"}), "");
        writeFile(file, radiogram(7, "45000", "OH", "HAPPY BIRTHDAY"));
        const Clock::time_point began = Clock::now();
        const RunResult refused = send(board, {}, "N0CALL", "wrong");
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_NE(refused.err.find("login refused"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(r.words), std::string::npos) << refused.err;
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(15)) << "waited for the timeout: " << refused.err;
    }
}

// With LinBPQ's own default for new users, it holds their mail for the
// sysop though it confirms it: such a message is "held", not delivered,
// and stays in the file.
TEST_F(PeerLoginTest, NewUsersMailHeldByLinBpq)
{
    REQUIRE_PEERS();
    PeerBoard board("linbpq");
    std::filesystem::create_directories(board.home());
    std::string settings = readFile(peersDir() + "/linbpq/linmail.cfg");
    const std::string dontHold = "DontHoldNewUsers = 1;";
    ASSERT_NE(settings.find(dontHold), std::string::npos);
    settings.replace(settings.find(dontHold), dontHold.size(), "DontHoldNewUsers = 0;");
    writeFile(board.home() + "/linmail.cfg", settings);
    ASSERT_EQ(board.start(), "");
    const std::string record = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    writeFile(file, record);
    const RunResult held = send(board, {}, "N0NEWB");
    EXPECT_EQ(held.status, 1) << held.out << held.err;
    EXPECT_NE(held.out.find("held by the board for the sysop"), std::string::npos) << held.out;
    EXPECT_EQ(held.out.find("delivered, board"), std::string::npos) << held.out;
    EXPECT_EQ(readFile(file), record);
    // A user the board does not hold: delivered.
    writeFile(file, radiogram(8, "45001", "OH", "GET WELL SOON"));
    const RunResult delivered = send(board, {}, "N0CALL");
    EXPECT_NE(delivered.out.find("delivered as #"), std::string::npos) << delivered.out;
}

// A link that drops the first byte of the text lines that match `cut`
// (once the board asked for the text), as a telnet server does that takes
// the byte after a bare CR for its LF. One line cut: the board
// stores the message altered, its size says so, and that copy is killed;
// every line cut: "/EX" arrives as "EX", and nothing is confirmed.
class ByteDroppingProxy {
public:
    int port = 0;
    ByteDroppingProxy(int boardPort, std::regex cut) : boardPort_(boardPort), cut_(std::move(cut))
    {
        listen_ = listenOnLoopback(1, port);
        thread_ = std::thread([this] { relay(); });
    }
    ~ByteDroppingProxy()
    {
        shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listen_);
    }

private:
    int listen_ = -1;
    int boardPort_;
    std::regex cut_;
    std::thread thread_;

    void relay()
    {
        pollfd waiting{listen_, POLLIN, 0};
        if (poll(&waiting, 1, 60000) <= 0) return;
        const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int board = connectLoopback(boardPort_);
        std::string pending;
        bool inText = false;
        for (bool open = board >= 0; open;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {board, POLLIN, 0}};
            if (poll(ends, 2, 60000) <= 0) break;
            char bytes[4096];
            if (ends[1].revents != 0) {
                const ssize_t n = read(board, bytes, sizeof bytes);
                if (n <= 0) break;
                const std::string answer(bytes, static_cast<std::size_t>(n));
                inText = inText || answer.find("Enter Message Text") != std::string::npos;
                sendAll(client, answer);
            }
            if (ends[0].revents != 0) {
                const ssize_t n = read(client, bytes, sizeof bytes);
                if (n <= 0) break;
                pending.append(bytes, static_cast<std::size_t>(n));
                for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                    std::string line = pending.substr(0, end + 2);
                    pending.erase(0, end + 2);
                    if (inText && std::regex_search(line, cut_)) line.erase(0, 1);
                    sendAll(board, line);
                }
            }
        }
        close(client);
        if (board >= 0) close(board);
    }
};

TEST_F(PeerLoginTest, AlteredCopiesAreNeverDelivered)
{
    REQUIRE_PEERS();
    PeerBoard board("linbpq");
    ASSERT_EQ(board.start({"--fresh"}), "");
    const std::string record = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY");
    {
        ByteDroppingProxy proxy(board.port, std::regex("^MARY SAMPLE"));
        writeFile(file, record);
        const RunResult altered = send(board, {}, "N0CALL", "test", "127.0.0.1:" + std::to_string(proxy.port));
        EXPECT_EQ(altered.status, 1) << altered.out << altered.err;
        EXPECT_NE(altered.out.find("stored altered"), std::string::npos) << altered.out;
        EXPECT_NE(altered.out.find("was killed"), std::string::npos) << altered.out;
        EXPECT_EQ(altered.out.find("delivered, board"), std::string::npos) << altered.out;
        // The record stays with a new id; sent again, whole, it is delivered.
        const std::string renamed = readFile(file);
        EXPECT_NE(renamed, record);
        EXPECT_EQ(renamed.substr(renamed.find('\n')), record.substr(record.find('\n')));
        EXPECT_NE(renamed.find("-1\r\n"), std::string::npos) << renamed;
        const RunResult resent = send(board);
        EXPECT_EQ(resent.status, 0) << resent.out << resent.err;
        EXPECT_NE(resent.out.find("delivered as #"), std::string::npos) << resent.out;
        writeFile(file, record);
    }
    {
        ByteDroppingProxy proxy(board.port, std::regex("."));
        const RunResult cut = send(board, {}, "N0CALL", "test", "127.0.0.1:" + std::to_string(proxy.port));
        EXPECT_EQ(cut.status, 1) << cut.out << cut.err;
        EXPECT_NE(cut.out.find("not confirmed"), std::string::npos) << cut.out;
        EXPECT_EQ(cut.out.find("delivered, board"), std::string::npos) << cut.out;
        EXPECT_EQ(readFile(file), record);
    }
}

}  // namespace
