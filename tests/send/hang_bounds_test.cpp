// Waits that end within the time limit whatever the other side does: a
// board that pages for ever, a FIFO where a file is read (the password, a
// terminfo entry), a modem that never answers the close. With --timeout 3
// every run ends well within 15 seconds and stays small.
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/agw_frames.h"
#include "send_fixture.h"
#include "send_records.h"

namespace {

using namespace sendtest;

constexpr auto hangBound = std::chrono::seconds(15);
constexpr long peakMemoryBoundKb = 64 * 1024;

struct BoundedRun {
    int status = -1;  // -1: still running at the bound, then killed
    std::chrono::milliseconds took{0};
    long peakKb = 0;
    std::string err;
};

// A terminal for the full-screen program: the keys an operator types to
// get past the title screen and leave at the warning, each once the screen
// before it has come.
struct Operator {
    int master = -1;
    std::string shown;
    int typed = 0;

    void read()
    {
        char bytes[4096];
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n > 0) shown.append(bytes, static_cast<std::size_t>(n));
        if (typed == 0 && shown.find("Press any key to continue") != std::string::npos) type("x");
        else if (typed == 1 && shown.size() > titleSize) type("\x1b");
    }
    void type(const char* key)
    {
        (void)!::write(master, key, std::strlen(key));
        titleSize = shown.size();
        ++typed;
    }
    std::size_t titleSize = 0;
};

// Runs the program with `args` (on a terminal of its own when `terminal`),
// killing it at the bound; its peak memory comes from wait4.
BoundedRun runBounded(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                      bool terminal = false)
{
    std::vector<std::string> argv{TARVO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    Operator op;
    std::string slave;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const std::string errPath = dir.file("run.err");
    if (terminal) {
        op.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(op.master, 0);
        (void)grantpt(op.master);
        (void)unlockpt(op.master);
        slave = ptsname(op.master);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, dir.file("run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
    std::vector<std::string> environment = runEnvironment(dir, env);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp, argp;
    for (std::string& e : environment) envp.push_back(e.data());
    for (std::string& a : argv) argp.push_back(a.data());
    envp.push_back(nullptr);
    argp.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    BoundedRun run;
    if (failed != 0) return run;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const Clock::time_point deadline = start + hangBound;
    for (bool ended = false; !ended && msLeft(deadline) > 0;) {
        pollfd watched[2] = {{pidfd, POLLIN, 0}, {op.master, POLLIN, 0}};
        if (poll(watched, op.master >= 0 ? 2 : 1, msLeft(deadline)) < 0 && errno != EINTR) break;
        if (op.master >= 0 && (watched[1].revents & POLLIN) != 0) op.read();
        ended = (watched[0].revents & POLLIN) != 0;
    }
    close(pidfd);
    int status = 0;
    rusage usage{};
    const bool ended = wait4(pid, &status, WNOHANG, &usage) == pid;
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (!ended) {
        kill(pid, SIGKILL);
        (void)wait4(pid, &status, 0, &usage);
    }
    run.peakKb = usage.ru_maxrss;
    run.status = !ended ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = terminal ? op.shown : readFile(errPath);
    if (op.master >= 0) close(op.master);
    return run;
}

// A modem on a loopback port that registers the call and connects at
// once, then answers nothing: not the board's greeting, not how much is
// queued, not the disconnect.
class MuteModem {
public:
    int port = 0;
    MuteModem()
    {
        listen_ = listenOnLoopback(1, port);
        thread_ = std::thread([this] { serve(); });
    }
    ~MuteModem()
    {
        shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listen_);
    }

private:
    int listen_ = -1;
    std::thread thread_;

    void serve()
    {
        pollfd waiting{listen_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(hangBound).count())) <= 0) return;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string inbound;
        for (;;) {
            pollfd watched{fd, POLLIN, 0};
            if (poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(hangBound).count())) <= 0) break;
            char bytes[4096];
            const ssize_t n = read(fd, bytes, sizeof bytes);
            if (n <= 0) break;
            inbound.append(bytes, static_cast<std::size_t>(n));
            for (AgwParsed p; (p = parseAgwFrame(inbound)).result == AgwParse::frame;) {
                inbound.erase(0, p.used);
                if (p.frame.kind == 'X') sendAll(fd, frameBytes('X', "N0CALL", "", "\1"));
                if (p.frame.kind == 'v' || p.frame.kind == 'C')
                    sendAll(fd, frameBytes('T', "N0CALL", "N0BBS", "<SABM>") +
                                    frameBytes('C', "N0BBS", "N0CALL", "*** CONNECTED With Station N0BBS\r"));
            }
        }
        close(fd);
    }
};

// A board that lists one message and then pages for ever, as long as it
// is asked to go on.
std::optional<FakeReply> pageForEver(const std::string& line)
{
    const std::string prompt = "(1) N0FAKE BBS (H for help) >\r\n";
    const std::string listed = "101    T$L     40 45000 @NTSOH  W1AAA  1225/0907 QTC1\r\n";
    std::string page;
    for (int i = 0; i < 20; ++i) page += listed;
    page += "ENTER = continue, A = Abort -->";
    if (line == "N0CALL") return FakeReply{"Hello\r\n" + prompt};
    if (line == "L> 45000") return FakeReply{"\r\nMsg#   TSLD  Size To    @Route  From   Date/Time Subject\r\n" + page};
    if (line.empty() || line == "\n") return FakeReply{page};
    if (line == "A" || line == "\nA") return FakeReply{prompt};
    return std::nullopt;
}

TEST(HangBoundsTest, EveryRunEndsWithinTheTimeLimit)
{
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const TempDir&, FakeBoard&, int modemPort)> prepare;
        int status;
        const char* says;  // on standard error (the terminal for the full-screen program)
        bool terminal = false;
        std::vector<std::string> env = {};
    };
    const Case cases[] = {
        {"a board that pages for ever",
         [](const TempDir&, FakeBoard& board, int) {
             board.override = pageForEver;
             board.serve();
             return std::vector<std::string>{"pickup", "INBOX", "--zip", "45000", "--bbs", "127.0.0.1:" + std::to_string(board.port),
                                             "--call", "N0CALL", "--timeout", "3"};
         },
         1, "L> 45000: the answer goes on past 1000 pages; the rest of it was not read"},
        {"a FIFO as the password file",
         [](const TempDir& d, FakeBoard& board, int) {
             mkfifo(d.file("password").c_str(), 0600);
             return std::vector<std::string>{"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call",
                                             "N0CALL", "--password-file", "password", "--timeout", "3"};
         },
         2, "cannot read the password file password: it is not a plain file"},
        {"a modem that answers neither the board nor the close",
         [](const TempDir&, FakeBoard&, int modemPort) {
             return std::vector<std::string>{"send", "MSGS.TXT", "--agw", "127.0.0.1:" + std::to_string(modemPort), "--bbs-call",
                                             "N0BBS", "--call", "N0CALL", "--timeout", "3"};
         },
         1, "timed out"},
        {"a FIFO as the terminal's terminfo entry",
         [](const TempDir& d, FakeBoard&, int) {
             std::filesystem::create_directories(d.file("terminfo/t"));
             mkfifo(d.file("terminfo/t/tarvo-fifo").c_str(), 0600);
             return std::vector<std::string>{};
         },
         0, "", true, {"TERM=tarvo-fifo", "LANG=C", "LC_ALL=C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("MSGS.TXT"), radiogram(7, "45000", "OH", "HAPPY BIRTHDAY X LOVE"));
        FakeBoard board;
        MuteModem modem;
        const std::vector<std::string> args = c.prepare(dir, board, modem.port);
        std::vector<std::string> env = c.env;
        env.push_back("TERMINFO=" + dir.file("terminfo"));
        const BoundedRun run = runBounded(dir, args, env, c.terminal);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_LT(run.took, hangBound);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(run.peakKb, peakMemoryBoundKb);
#endif
    }
}

}  // namespace
