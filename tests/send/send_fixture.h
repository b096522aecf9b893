// Fixtures for the end-to-end tests of `tarvo send`: a scratch directory,
// a run of the built program, a private instance of the real board in a
// temporary directory on a free loopback port, a plain client that reads
// messages back from it, and a scripted board for the faults the real one
// cannot be made to show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <arpa/inet.h>
#include <fcntl.h>

#include "support/loopback.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace sendtest {

using Clock = std::chrono::steady_clock;

// Long enough for a loaded two-core machine; tests wait for events, and
// only a fault makes them wait this long.
constexpr auto patience = std::chrono::seconds(60);

inline int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

inline std::string readFile(const std::string& path) { return readBytes(path); }
inline void writeFile(const std::string& path, const std::string& bytes) { writeBytes(path, bytes); }

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A send test's working directory, open to its owner only.
struct TempDir : ScratchDir {
    explicit TempDir(const char* pattern = "/tmp/tarvo-send-XXXXXX") : ScratchDir(pattern, false) {}
};

struct RunResult {
    int status = -1;  // exit status, or 128+N for signal N
    std::string out;
    std::string err;
};

// Starts `argv` with standard input /dev/null, output and errors into files
// in `dir` (errors on `errFd` instead, when given), and extra environment
// `env` ("NAME=VALUE").
inline pid_t spawnProgram(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath,
                          const std::vector<std::string>& env = {}, const char* cwd = nullptr, int stdinFd = -1,
                          int errFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (cwd != nullptr) posix_spawn_file_actions_addchdir_np(&actions, cwd);
    // `env` replaces any variable of ours with the same name.
    std::vector<std::string> environment = env;
    const auto replaced = [&env](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(), [name](const std::string& e) { return e.starts_with(name); });
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e)) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

inline int waitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// As waitStatus, but a program still running after `limit` is killed and
// gives -1, so that a sender that never ends fails its test.
inline int waitStatusWithin(pid_t pid, Clock::duration limit)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd watched{pidfd, POLLIN, 0};
        const Clock::time_point deadline = Clock::now() + limit;
        while (poll(&watched, 1, msLeft(deadline)) < 0 && errno == EINTR) {
        }
        close(pidfd);
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    kill(pid, SIGKILL);
    (void)waitStatus(pid);
    return -1;
}

// The environment of a run: the settings file looked for in `dir`
// (config/tarvo/tarvo.conf) and the station's log kept there
// (state/tarvo/traffic.log), never the user's own, unless `env` says otherwise.
inline std::vector<std::string> runEnvironment(const TempDir& dir, const std::vector<std::string>& env)
{
    std::vector<std::string> environment = env;
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("XDG_CONFIG_HOME="); }))
        environment.push_back("XDG_CONFIG_HOME=" + dir.file("config"));
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("XDG_STATE_HOME="); }))
        environment.push_back("XDG_STATE_HOME=" + dir.file("state"));
    return environment;
}

// Runs the built program with `args` and waits for its end; one still
// running after `patience` is killed (status -1), so a hang fails the test.
inline RunResult runTarvo(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    std::vector<std::string> argv{TARVO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string outPath = dir.file("run.out");
    const std::string errPath = dir.file("run.err");
    const pid_t pid = spawnProgram(argv, outPath, errPath, runEnvironment(dir, env), dir.path.c_str());
    RunResult result;
    if (pid < 0) return result;
    result.status = waitStatusWithin(pid, patience);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

inline int freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A socket listening on a port of the loopback address that the system
// picked; `port` is set to it.
inline int listenOnLoopback(int backlog, int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, backlog);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Reads from `fd` into `buffer` until `done(buffer)` or the deadline; false
// on timeout or end of the connection.
inline bool readUntil(int fd, std::string& buffer, const std::function<bool(const std::string&)>& done,
                      Clock::time_point deadline)
{
    while (!done(buffer)) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, msLeft(deadline)) <= 0) return false;
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) return false;
        buffer.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
}

inline void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A private instance of the real board: its configuration and data tree in
// a temporary directory, its telnet port on the loopback address only.
class RealBoard {
public:
    TempDir dir{"/tmp/tarvo-fbb-XXXXXX"};
    int port = 0;
    bool paging = false;  // new users get long answers in pages
    bool registeredOnly = false;  // calls the board does not know are refused at the login

    // Prepares and starts the board; empty on success, else what went wrong.
    std::string start()
    {
        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = freeLoopbackPort();
            why = startOnPort();
            if (why.empty()) return why;
            stop();
        }
        return why;
    }

    void stop()
    {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            (void)waitStatus(daemon_);
        }
        if (feeder_ > 0) {
            kill(feeder_, SIGTERM);
            (void)waitStatus(feeder_);
        }
        daemon_ = feeder_ = -1;
    }

    ~RealBoard() { stop(); }

private:
    pid_t daemon_ = -1;
    pid_t feeder_ = -1;

    std::string startOnPort()
    {
        const std::string home = dir.file("bbs");
        const pid_t setup = spawnProgram({"/bin/sh", FBB_INSTANCE_SCRIPT, home, std::to_string(port), paging ? "3616" : "3584"},
                                         dir.file("setup.out"), dir.file("setup.err"));
        if (setup < 0 || waitStatus(setup) != 0) return "setting up the board failed: " + readFile(dir.file("setup.err"));
        if (registeredOnly) writeFile(home + "/config/passwd.sys", "");
        // The board asks Y/N questions on its standard input; it gets Y.
        int answers[2];
        if (pipe2(answers, O_CLOEXEC) != 0) return "pipe failed";
        feeder_ = spawnFeeder(answers[1]);
        daemon_ = spawnProgram({"/usr/sbin/xfbbd", "-n"}, home + "/run.log", home + "/run.err",
                               {"FBBCONF=" + home + "/config/fbb.conf"}, (home + "/data").c_str(), answers[0]);
        close(answers[0]);
        close(answers[1]);
        if (daemon_ < 0) return "cannot start xfbbd";
        return waitForPort();
    }

    static pid_t spawnFeeder(int out)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        char program[] = "/usr/bin/yes";
        char answer[] = "Y";
        char* argv[] = {program, answer, nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? pid : -1;
    }

    // Waits until the board takes a connection, or it ended.
    std::string waitForPort()
    {
        const Clock::time_point deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = -1;
                return "xfbbd ended: " + readFile(dir.file("bbs/run.log")).substr(0, 2000);
            }
            const int fd = connectLoopback(port);
            if (fd >= 0) {
                std::string greeting;
                const bool asked = readUntil(fd, greeting, [](const std::string& b) { return b.find("Callsign") != std::string::npos; },
                                             deadline);
                close(fd);
                if (asked) return {};
            }
            poll(nullptr, 0, 50);  // not listening yet: look again shortly
        }
        return "the board did not open its port";
    }
};

// A test with a private fbb of its own and a folder holding MSGS.TXT, and
// the send of that file to the board as N0CALL.
class RealBoardSendTest : public ::testing::Test {
protected:
    RealBoard board;
    TempDir work;
    std::string file = work.file("MSGS.TXT");

    void SetUp() override
    {
        const std::string why = board.start();
        ASSERT_TRUE(why.empty()) << why;
    }

    std::vector<std::string> sendArgs(const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> args{"send", "MSGS.TXT", "--bbs", "127.0.0.1:" + std::to_string(board.port), "--call",
                                      "N0CALL"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    RunResult send(const std::vector<std::string>& extra = {}) { return runTarvo(work, sendArgs(extra)); }
};

// A plain client of the real board that logs in and runs commands.
class BoardClient {
public:
    explicit BoardClient(int port, const std::string& call = "N0CHK")
    {
        fd_ = connectLoopback(port);
        if (fd_ < 0) return;
        std::string greeting;
        if (!readUntil(fd_, greeting, [](const std::string& b) { return b.find("Callsign : ") != std::string::npos; }, deadline()))
            return;
        loggedIn_ = !run(call).empty();
    }
    ~BoardClient()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool loggedIn() const { return loggedIn_; }

    // Sends `line` and gives the answer up to the next prompt.
    std::string run(const std::string& line)
    {
        sendAll(fd_, line + "\r");
        std::string answer;
        if (!readUntil(fd_, answer, [](const std::string& b) { return b.ends_with(">\r\n"); }, deadline())) return {};
        return answer;
    }

    // Posts a message as the logged-in call: `sendLine`, the title once
    // asked, the text lines and "/EX" once asked; the board's message
    // number, 0 when it gave none.
    int post(const std::string& sendLine, const std::string& title, const std::vector<std::string>& text)
    {
        std::string answer;
        const auto asked = [&answer](const char* question) {
            return [&answer, question](const std::string& b) { return b.find(question) != std::string::npos; };
        };
        sendAll(fd_, sendLine + "\r");
        if (!readUntil(fd_, answer, asked("Enter the title"), deadline())) return 0;
        sendAll(fd_, title + "\r");
        if (!readUntil(fd_, answer, asked("Enter the text"), deadline())) return 0;
        std::string body;
        for (const std::string& line : text) body += line + "\r";
        sendAll(fd_, body + "/EX\r");
        if (!readUntil(fd_, answer, [](const std::string& b) { return b.ends_with(">\r\n") && b.find("Size:") != std::string::npos; },
                       deadline()))
            return 0;
        // Traffic is confirmed "Message # 102 is sent ...", a personal message "Mid: 107_N0BBS ...".
        if (const std::size_t at = answer.find("Message # "); at != std::string::npos) return std::atoi(answer.c_str() + at + 10);
        if (const std::size_t at = answer.find("Mid: "); at != std::string::npos) return std::atoi(answer.c_str() + at + 5);
        return 0;
    }

private:
    int fd_ = -1;
    bool loggedIn_ = false;
    static Clock::time_point deadline() { return Clock::now() + patience; }
};

// A link between the program and the real board that is cut the moment
// the program sends a line starting with `cutAt`: that line never reaches
// the board.
class CuttingProxy {
public:
    int port = 0;

    CuttingProxy(int boardPort, std::string cutAt) : boardPort_(boardPort), cutAt_(std::move(cutAt))
    {
        listen_ = listenOnLoopback(1, port);
        thread_ = std::thread([this] { relay(); });
    }
    ~CuttingProxy()
    {
        shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listen_);
    }
    bool cut() const { return cut_; }

private:
    int listen_ = -1;
    int boardPort_;
    std::string cutAt_;
    std::thread thread_;
    std::atomic<bool> cut_{false};

    void relay()
    {
        pollfd waiting{listen_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) return;
        const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int board = connectLoopback(boardPort_);
        std::string fromClient;
        for (bool open = board >= 0; open;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {board, POLLIN, 0}};
            if (poll(ends, 2, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) break;
            char bytes[4096];
            if (ends[1].revents != 0) {
                const ssize_t n = read(board, bytes, sizeof bytes);
                if (n <= 0) break;
                sendAll(client, std::string(bytes, static_cast<std::size_t>(n)));
            }
            if (ends[0].revents != 0) {
                const ssize_t n = read(client, bytes, sizeof bytes);
                if (n <= 0) break;
                fromClient.append(bytes, static_cast<std::size_t>(n));
                open = forwardLines(board, fromClient);
            }
        }
        close(client);
        if (board >= 0) close(board);
    }

    // Forwards the whole lines; false at the line that cuts the link.
    bool forwardLines(int board, std::string& buffer)
    {
        for (std::size_t end; (end = buffer.find('\r')) != std::string::npos;) {
            // A telnet line end CR LF goes on whole (a board may take the
            // byte after a lone CR for its LF).
            if (end + 1 < buffer.size() && buffer[end + 1] == '\n') ++end;
            std::string line = buffer.substr(0, end + 1);
            buffer.erase(0, end + 1);
            const std::size_t text = line.find_first_not_of(std::string("\n\0", 2));
            if (text != std::string::npos && line.compare(text, cutAt_.size(), cutAt_) == 0) {
                cut_ = true;
                return false;
            }
            sendAll(board, line);
        }
        // Bytes with no line end that cannot start the cut line (a board's
        // one-byte answer) go on at once.
        const std::size_t text = buffer.find_first_not_of(std::string("\n\0", 2));
        if (text != std::string::npos && cutAt_.compare(0, buffer.size() - text, buffer, text) != 0) {
            sendAll(board, buffer);
            buffer.clear();
        }
        return true;
    }
};

// A board that follows a script: by default it answers as the real one
// does; `override` may answer a line differently, hang up or stay silent.
struct FakeReply {
    std::string text;
    bool hangUp = false;
};

inline std::string upperCase(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

class FakeBoard {
public:
    // Called with each whole line received; a reply replaces the default.
    std::function<std::optional<FakeReply>(const std::string&)> override;
    bool echo = false;  // send every line back first (in upper case), as a terminal node does
    std::function<void()> beforeGreeting;  // runs once the connection is taken, before the board speaks
    std::string greeting = "N0FAKE BBS. TELNET Access\r\n\r\nCallsign : ";

    FakeBoard()
    {
        listen_ = listenOnLoopback(4, port);
        pipe2(wake_, O_CLOEXEC);
    }
    ~FakeBoard()
    {
        const char byte = 0;
        (void)!write(wake_[1], &byte, 1);
        if (thread_.joinable()) thread_.join();
        close(listen_);
        close(wake_[0]);
        close(wake_[1]);
    }

    // Serves one connection in a thread of its own.
    void serve()
    {
        thread_ = std::thread([this] { serveOne(); });
    }

    int port = 0;

    std::vector<std::string> received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

    bool sawLine(const std::string& line)
    {
        for (const std::string& l : received())
            if (l == line) return true;
        return false;
    }

    static std::string prompt() { return "(1) N0FAKE BBS (H for help) >\r\n"; }

private:
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    int nextNumber_ = 101;
    bool inMessage_ = false;
    bool titleAsked_ = false;
    std::string bid_;

    // Waits for the connection or the wake-up; -1 for the wake-up.
    int acceptOne()
    {
        pollfd watched[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(watched, 2, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) return -1;
        if (watched[1].revents != 0) return -1;
        return accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    }

    FakeReply defaultReply(const std::string& line)
    {
        if (inMessage_) {
            if (!titleAsked_) {
                titleAsked_ = true;
                return {"Enter the text for this message, end with Ctrl-Z or /EX on a blank line) : \r\n"};
            }
            if (line.size() >= 3 && (line.substr(0, 3) == "/EX" || line.substr(0, 3) == "/ex")) {
                inMessage_ = false;
                return {"Message # " + std::to_string(nextNumber_++) + " is sent @ N0HUB    Bid: " + bid_ +
                        "  Size: 10 bytes\r\n" + prompt()};
            }
            return {};
        }
        if (line.rfind("ST ", 0) == 0) {
            inMessage_ = true;
            titleAsked_ = false;
            const std::size_t dollar = line.find('$');
            bid_ = dollar == std::string::npos ? "X" : line.substr(dollar + 1);
            return {"Enter the title for this message to " + line.substr(3, 5) + " : \r\n"};
        }
        if (line == "B") return {"Bye, ???, and welcome back.\r\n", true};
        if (received().size() == 1) return {"Hello, this is the fake board.\r\n" + prompt()};
        return {"*** Error : [" + line + "] is not a valid command.\r\n" + prompt()};
    }

    void serveOne()
    {
        const int fd = acceptOne();
        if (fd < 0) return;
        if (beforeGreeting) beforeGreeting();
        sendAll(fd, greeting);
        std::string buffer;
        for (;;) {
            pollfd watched[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(watched, 2, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) break;
            if (watched[1].revents != 0) break;
            char bytes[4096];
            const ssize_t n = read(fd, bytes, sizeof bytes);
            if (n <= 0) break;
            buffer.append(bytes, static_cast<std::size_t>(n));
            if (!answerLines(fd, buffer)) break;
        }
        close(fd);
    }

    // Answers every whole line in `buffer` (ended by CR, or by CR LF as
    // telnet ends them); false once the board hangs up.
    bool answerLines(int fd, std::string& buffer)
    {
        for (std::size_t end; (end = buffer.find('\r')) != std::string::npos;) {
            const std::string line = buffer.substr(buffer.starts_with('\n') ? 1 : 0, end - (buffer.starts_with('\n') ? 1 : 0));
            buffer.erase(0, end + 1);
            {
                std::lock_guard lock(mutex_);
                received_.push_back(line);
            }
            if (echo) sendAll(fd, upperCase(line) + "\r\n");
            std::optional<FakeReply> reply = override ? override(line) : std::nullopt;
            if (reply)
                inMessage_ = false;  // a scripted answer ends any message under way
            else
                reply = defaultReply(line);
            sendAll(fd, reply->text);
            if (reply->hangUp) return false;
        }
        return true;
    }
};

}  // namespace sendtest
