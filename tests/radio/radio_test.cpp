// `tarvo send` over the air, with no radio and no kernel AX.25: three
// software modems in a network namespace of the test's own (the program's,
// a digipeater and the board's), their audio joined by radio_air, the
// real board behind radio_gateway on the board's modem. Each modem gets a
// temporary HOME for its sound configuration.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

// Half the usual sound-card rate: 1200 baud decodes as well, and three
// modems and the carrier cost half the processor time.
constexpr int sampleRate = 24000;
constexpr int baud = 1200;
constexpr const char* direwolf = "/usr/bin/direwolf";
constexpr const char* operatorCall = "N0CALL";
constexpr const char* bbsCall = "N0BBS";
constexpr const char* digipeaterCall = "N0DIG";

struct ModemPlan {
    const char* name;
    const char* call;
    int audioPort;
    int agwPort;
    const char* extra;  // more configuration lines
};

constexpr ModemPlan modemPlans[] = {
    {"sender", "N0MDA", 7301, 8000, ""},
    {"board", "N0MDB", 7302, 8010, ""},
    {"digipeater", digipeaterCall, 7303, 8020, "CDIGIPEAT 0 0\n"},
};
constexpr int senderAgwPort = 8000;
constexpr int boardAgwPort = 8010;

bool bringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Waits until something listens on the loopback `port`, or `alive` says no.
bool awaitListening(int port, const std::function<bool()>& alive)
{
    const Clock::time_point deadline = Clock::now() + patience;
    while (Clock::now() < deadline && alive()) {
        const int fd = connectLoopback(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        poll(nullptr, 0, 50);
    }
    return false;
}

// Waits until the file at `path` holds `text`, or `alive` says no.
bool awaitInFile(const std::string& path, const std::string& text, const std::function<bool()>& alive)
{
    const Clock::time_point deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (readFile(path).find(text) != std::string::npos) return true;
        if (!alive()) return false;
        poll(nullptr, 0, 50);
    }
    return false;
}

// True while `pid` has not ended; an ended one is left to be reaped.
bool running(pid_t pid)
{
    siginfo_t info{};
    return pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Runs the built program as runTarvo does, and hands each line of its
// output to `onLine` as it comes.
RunResult runWatched(const TempDir& dir, const std::vector<std::string>& args, const std::function<void(const std::string&)>& onLine)
{
    std::vector<std::string> argv{TARVO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawnProgram(argv, dir.file("run.out"), dir.file("run.err"), runEnvironment(dir, {}), dir.path.c_str());
    RunResult result;
    if (pid < 0) return result;
    std::size_t taken = 0;
    const auto takeLines = [&] {
        const std::string out = readFile(dir.file("run.out"));
        for (std::size_t end; (end = out.find('\n', taken)) != std::string::npos; taken = end + 1)
            onLine(out.substr(taken, end - taken));
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(4);
    while (running(pid) && Clock::now() < deadline) {
        takeLines();
        poll(nullptr, 0, 20);
    }
    result.status = waitStatusWithin(pid, std::chrono::seconds(1));
    takeLines();
    result.out = readFile(dir.file("run.out"));
    result.err = readFile(dir.file("run.err"));
    return result;
}

void stopProcess(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (waitStatusWithin(pid, std::chrono::seconds(10)) < 0) kill(pid, SIGKILL);
    pid = -1;
}

// The radio path from the program's modem to the board.
class RadioPath {
public:
    TempDir dir{"/tmp/tarvo-radio-XXXXXX"};
    RealBoard board;

    // Empty when the path is up, else why not.
    std::string start()
    {
        std::vector<std::string> airArgs{RADIO_AIR, std::to_string(sampleRate)};
        for (const ModemPlan& plan : modemPlans) {
            const std::string pipe = dir.file(std::string(plan.name) + ".audio");
            if (mkfifo(pipe.c_str(), 0600) != 0) return "mkfifo failed";
            airArgs.push_back(pipe);
            airArgs.push_back(std::to_string(plan.audioPort));
        }
        air_ = spawnProgram(airArgs, dir.file("air.out"), dir.file("air.err"));
        if (air_ < 0) return "cannot start the carrier";
        for (const ModemPlan& plan : modemPlans)
            if (std::string why = startModem(plan); !why.empty()) return why;
        for (const ModemPlan& plan : modemPlans)
            if (!awaitListening(plan.agwPort, [this] { return allRunning(); }))
                return std::string("the modem ") + plan.name + " did not open its AGW port: " + modemLog(plan);
        if (std::string why = board.start(); !why.empty()) return why;
        gateway_ = spawnProgram({RADIO_GATEWAY, std::to_string(boardAgwPort), bbsCall, std::to_string(board.port)},
                                dir.file("gateway.out"), dir.file("gateway.err"));
        if (!awaitInFile(dir.file("gateway.out"), "ready\n", [this] { return running(gateway_); }))
            return "the gateway did not register the board's call: " + readFile(dir.file("gateway.err"));
        return {};
    }

    ~RadioPath()
    {
        stopProcess(gateway_);
        board.stop();
        for (pid_t& modem : modems_) stopProcess(modem);
        stopProcess(air_);
    }

    void cutAir() { kill(air_, SIGUSR1); }
    void restoreAir() { kill(air_, SIGUSR2); }

    // The samples each modem has transmitted so far, in the order of modemPlans.
    std::vector<unsigned long long> transmitted()
    {
        const std::size_t before = readFile(dir.file("air.out")).size();
        kill(air_, SIGHUP);
        const Clock::time_point deadline = Clock::now() + patience;
        std::string report;
        while (Clock::now() < deadline) {
            report = readFile(dir.file("air.out")).substr(before);
            if (report.find('\n') != std::string::npos) break;
            poll(nullptr, 0, 20);
        }
        std::istringstream words(report);
        std::string word;
        words >> word;
        std::vector<unsigned long long> samples;
        for (unsigned long long n; words >> n;) samples.push_back(n);
        return samples;
    }

    std::string logs()
    {
        std::string text = "gateway: " + readFile(dir.file("gateway.err"));
        for (const ModemPlan& plan : modemPlans) text += std::string("\n--- modem ") + plan.name + ":\n" + modemLog(plan);
        return text;
    }

private:
    pid_t air_ = -1;
    pid_t gateway_ = -1;
    std::vector<pid_t> modems_;

    std::string modemLog(const ModemPlan& plan)
    {
        const std::string log = readFile(dir.file(std::string(plan.name) + ".log"));
        return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
    }

    bool allRunning()
    {
        for (pid_t modem : modems_)
            if (!running(modem)) return false;
        return running(air_);
    }

    std::string startModem(const ModemPlan& plan)
    {
        const std::string name = plan.name;
        const std::string home = dir.file(name + ".home");
        std::filesystem::create_directory(home);
        // The transmit audio goes into the carrier's pipe.
        writeFile(home + "/.asoundrc", "pcm.air {\n  type file\n  slave.pcm \"null\"\n  file \"" + dir.file(name + ".audio") +
                                           "\"\n  format \"raw\"\n}\n");
        writeFile(dir.file(name + ".conf"),
                  "ADEVICE UDP:" + std::to_string(plan.audioPort) + " air\nARATE " + std::to_string(sampleRate) +
                      "\nACHANNELS 1\nCHANNEL 0\nMYCALL " + plan.call + "\nMODEM " + std::to_string(baud) +
                      "\nAGWPORT " + std::to_string(plan.agwPort) + "\nKISSPORT 0\n" + plan.extra);
        const pid_t pid = spawnProgram({"/usr/bin/env", "HOME=" + home, direwolf, "-t", "0", "-q", "h", "-c", dir.file(name + ".conf")},
                                       dir.file(name + ".log"), dir.file(name + ".log"));
        if (pid < 0) return "cannot start direwolf";
        modems_.push_back(pid);
        return {};
    }
};

class RadioTest : public ::testing::Test {
protected:
    std::unique_ptr<RadioPath> path;
    TempDir work;
    std::string file = work.file("MSGS.TXT");

    void SetUp() override
    {
        if (access(direwolf, X_OK) != 0) GTEST_SKIP() << "direwolf is not installed (scripts/install-deps installs it)";
        // A network of the test's own: the modems listen on every address.
        if (unshare(CLONE_NEWNET) != 0)
            GTEST_SKIP() << "cannot make a network namespace (needs root): " << std::strerror(errno);
        ASSERT_TRUE(bringLoopbackUp()) << std::strerror(errno);
        path = std::make_unique<RadioPath>();
        const std::string why = path->start();
        ASSERT_TRUE(why.empty()) << why << "\n" << path->logs();
    }

    static std::vector<std::string> sendArgs(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"send", "MSGS.TXT", "--agw", "127.0.0.1:" + std::to_string(senderAgwPort),
                                      "--bbs-call", bbsCall, "--digi", digipeaterCall, "--call", operatorCall, "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    RunResult send(const std::vector<std::string>& extra = {}) { return runTarvo(work, sendArgs(extra)); }
};

int boardNumberOf(const std::string& out, int number)
{
    const std::regex line("(^|\n)" + std::to_string(number) + " [^\n]*delivered as #([0-9]+), bid ");
    std::smatch match;
    return std::regex_search(out, match, line) ? std::stoi(match[2]) : 0;
}

std::string bodyOf(const std::string& record)
{
    const std::size_t subjectEnd = record.find("\r\n", record.find("\r\n") + 2) + 2;
    return record.substr(subjectEnd, record.rfind("/EX") - subjectEnd);
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The board's copy of the message numbered `number` in the run's progress
// lines holds the record's text, byte for byte.
void expectOnBoard(BoardClient& client, const std::string& out, int number, const std::string& record)
{
    const int boardNumber = boardNumberOf(out, number);
    ASSERT_GT(boardNumber, 100) << out;
    const std::string shown = client.run("R " + std::to_string(boardNumber));
    EXPECT_NE(shown.find(bodyOf(record) + "\r\n         --- End of message#: " + std::to_string(boardNumber)), std::string::npos)
        << shown;
}

double bytesOnTheAir(unsigned long long samples) { return static_cast<double>(samples) / sampleRate * baud / 8; }

TEST_F(RadioTest, TwoMessagesDeliveredOverTheAirAndReadBackIdentical)
{
    const std::string records[] = {
        radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"),
        radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN"),
    };
    writeFile(file, records[0] + records[1] + "B\r\n");

    const std::vector<unsigned long long> before = path->transmitted();
    const Clock::time_point started = Clock::now();
    // The longest wait for one answer of the board, from the dialogue.
    Clock::time_point lastSent = started;
    double longestWait = 0;
    bool awaiting = false;
    const RunResult run = runWatched(work, sendArgs(), [&](const std::string& line) {
        if (line.starts_with("> ")) {
            lastSent = Clock::now();
            awaiting = true;
        } else if (line.starts_with("< ") && awaiting) {
            longestWait = std::max(longestWait, std::chrono::duration<double>(Clock::now() - lastSent).count());
            awaiting = false;
        }
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const std::vector<unsigned long long> after = path->transmitted();
    ASSERT_EQ(run.status, 0) << run.out << run.err << path->logs();

    BoardClient client(path->board.port);
    ASSERT_TRUE(client.loggedIn());
    for (int i = 0; i < 2; ++i) expectOnBoard(client, run.out, 7 + i, records[i]);
    EXPECT_EQ(readFile(file), "B\r\n");
    EXPECT_EQ(readFile(file + ".sent"), records[0] + records[1]);

    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    double onAir = 0;
    for (std::size_t i = 0; i < 3; ++i) onAir += bytesOnTheAir(after[i] - before[i]);
    std::printf("radio figures: 2 messages of %zu and %zu bytes at %d baud through one digipeater: %.1f s for the session "
                "(%.1f s per message, login and log-off included); %.0f bytes on the air per message "
                "(sender's modem %.0f, digipeater %.0f, board's modem %.0f in all), %.1f times the message's size; "
                "the longest wait for one answer %.1f s\n",
                records[0].size(), records[1].size(), baud, seconds, seconds / 2, onAir / 2, bytesOnTheAir(after[0] - before[0]),
                bytesOnTheAir(after[2] - before[2]), bytesOnTheAir(after[1] - before[1]),
                onAir / static_cast<double>(records[0].size() + records[1].size()), longestWait);
}

TEST_F(RadioTest, MessageForALocalZipPickedUpOverTheAir)
{
    // Traffic put on the board by other stations, over its telnet port.
    const std::string title = "QTC1 ANYTOWN OH 45000";
    const std::vector<std::string> text{"7 R W1AAA 4 ANYTOWN OH 0905z/920314", "MARY SAMPLE  ", "", "\tHAPPY BIRTHDAY X LOVE", "BOB"};
    const int number = BoardClient(path->board.port, "W1AAA").post("ST 45000 @ NTSOH", title, text);
    ASSERT_GT(number, 100);
    const int other = BoardClient(path->board.port, "K8BBB").post("ST 45440 @ NTSOH", "QTC3 DAYTON", {"ARRIVED SAFELY"});
    ASSERT_GT(other, 100);

    const Clock::time_point started = Clock::now();
    const RunResult run = runTarvo(work, {"pickup", "INBOX", "--agw", "127.0.0.1:" + std::to_string(senderAgwPort), "--bbs-call",
                                          bbsCall, "--digi", digipeaterCall, "--call", operatorCall, "--zip", "45000"});
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_EQ(run.status, 0) << run.out << run.err << path->logs();
    EXPECT_NE(run.out.find(std::to_string(number) + "     45000  W1AAA  taken, killed on the board\n"), std::string::npos) << run.out;
    std::string record = "ST 45000 @ NTSOH $" + std::to_string(number) + "_N0BBS\r\n" + title + "\r\n";
    for (const std::string& line : text) record += line + "\r\n";
    EXPECT_EQ(readFile(work.file("INBOX")), record + "/EX\r\n");

    const std::string left = BoardClient(path->board.port).run("LT");
    EXPECT_FALSE(std::regex_search(left, std::regex("(^|\n)" + std::to_string(number) + " +T"))) << left;
    EXPECT_TRUE(std::regex_search(left, std::regex("(^|\n)" + std::to_string(other) + " +T"))) << left;
    std::printf("radio figures: a pickup of one message (list, read, kill, log off) through one digipeater: %.1f s\n", seconds);
}

TEST_F(RadioTest, RadioPathCutInTheMiddleOfAMessageLosesNothingAndDoublesNothing)
{
    const std::string a = radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE");
    const std::string b = radiogram(8, "45202", "OH", "CALL HOME WHEN YOU CAN");
    writeFile(file, a + b);

    // The air goes silent once the second message's text is on its way:
    // the board has its send line and subject, and waits for the rest.
    bool cut = false;
    const RunResult first = runWatched(work, sendArgs({"--timeout", "20"}), [&](const std::string& line) {
        if (!cut && line.starts_with("> CALL HOME WHEN YOU CAN")) {
            path->cutAir();
            cut = true;
        }
    });
    path->restoreAir();
    ASSERT_TRUE(cut) << first.out << first.err << path->logs();
    EXPECT_EQ(first.status, 1) << first.out;
    EXPECT_NE(first.out.find("8     45202  OH  not confirmed"), std::string::npos) << first.out;
    EXPECT_EQ(readFile(file), b);
    EXPECT_EQ(readFile(file + ".sent"), a);

    const RunResult again = send();
    ASSERT_EQ(again.status, 0) << again.out << again.err << path->logs();
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(readFile(file + ".sent"), a + b);

    BoardClient client(path->board.port);
    ASSERT_TRUE(client.loggedIn());
    expectOnBoard(client, first.out, 7, a);
    expectOnBoard(client, again.out, 8, b);
    const std::string listed = client.run("L 100-");
    std::printf("radio cut: the cut run said: %s  the next run: %s\n", first.err.c_str(),
                again.out.substr(again.out.find("\n8 ") + 1, again.out.find('\n', again.out.find("\n8 ") + 1) - again.out.find("\n8 ")).c_str());
    EXPECT_EQ(countOf(listed, "45000 @NTSOH"), 1) << listed;
    EXPECT_EQ(countOf(listed, "45202 @NTSOH"), 1) << listed;
}

}  // namespace
