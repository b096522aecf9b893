// The link to the board over TCP (with libtelnet answering the option
// negotiation and escaping 0xFF bytes) or over a command's standard input
// and output (a socket pair). All waits are poll(2) with a deadline.
// libtelnet is loaded when the first TCP link opens, so the editor's start
// never pays for it.
#include "board/board_link.h"

#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
// For the types and constants only; the functions come from dlsym.
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "edges/loaded_library.h"

extern char** environ;

namespace {

constexpr int commandEndMs = 5000;
constexpr int commandTermMs = 2000;
constexpr std::string_view hiddenVariable = "TARVO_BBS_PASSWORD";

// The options the sender agrees to: the board may echo and may suppress
// go-ahead; everything else libtelnet refuses for us.
const telnet_telopt_t telnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

using Clock = std::chrono::steady_clock;

// The few libtelnet functions the link calls.
struct TelnetLibrary {
    decltype(&telnet_init) init = nullptr;
    decltype(&telnet_free) free = nullptr;
    decltype(&telnet_recv) recv = nullptr;
    decltype(&telnet_send) send = nullptr;
};

// The table, loaded once; null when the library cannot be loaded. It stays
// loaded for the rest of the run.
const TelnetLibrary* telnetLibrary()
{
    static TelnetLibrary table;
    static bool loaded = [] {
        void* library = dlopen("libtelnet.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        return resolveFunction(library, "telnet_init", table.init) && resolveFunction(library, "telnet_free", table.free) &&
               resolveFunction(library, "telnet_recv", table.recv) && resolveFunction(library, "telnet_send", table.send);
    }();
    return loaded ? &table : nullptr;
}

const TelnetLibrary& telnet() { return *telnetLibrary(); }

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

Clock::time_point deadlineIn(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

void onTelnetEvent(telnet_t*, telnet_event_t* event, void* data)
{
    BoardLink& link = *static_cast<BoardLink*>(data);
    switch (event->type) {
    case TELNET_EV_DATA: link.received.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: link.outgoing.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_ERROR: link.telnetFailed = true; break;
    default: break;
    }
}

LinkResult fromErrno() { return {LinkStatus::failed, errno}; }

bool isLinkGone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

// Waits for `events` on the link until `deadline`.
LinkResult waitFor(const BoardLink& link, short events, Clock::time_point deadline,
                   const volatile std::sig_atomic_t* stop)
{
    for (;;) {
        // Also before the first wait: a signal that came while the sender
        // was busy does not wait for the next one.
        if (stop != nullptr && *stop != 0) return {LinkStatus::interrupted};
        pollfd watched{link.fd, events, 0};
        const int ready = poll(&watched, 1, msLeft(deadline));
        if (ready > 0) return {};
        if (ready == 0) return {LinkStatus::timedOut};
        if (errno != EINTR) return fromErrno();
    }
}

LinkResult flushOutgoing(BoardLink& link, Clock::time_point deadline)
{
    while (!link.outgoing.empty()) {
        const ssize_t n = send(link.fd, link.outgoing.data(), link.outgoing.size(), MSG_NOSIGNAL);
        if (n > 0) {
            link.outgoing.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (LinkResult waited = waitFor(link, POLLOUT, deadline, nullptr); !waited.ok()) return waited;
            continue;
        }
        if (n < 0 && isLinkGone(errno)) return {LinkStatus::closed};
        return fromErrno();
    }
    return {};
}

LinkResult connectOne(const addrinfo& address, Clock::time_point deadline, const volatile std::sig_atomic_t* stop, int& fd)
{
    fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return fromErrno();
    LinkResult result;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            result = fromErrno();
        } else {
            BoardLink probe;
            probe.fd = fd;
            result = waitFor(probe, POLLOUT, deadline, stop);
            int error = 0;
            socklen_t length = sizeof error;
            if (result.ok() && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) result = fromErrno();
            if (result.ok() && error != 0) result = {LinkStatus::failed, error};
        }
    }
    if (!result.ok()) {
        close(fd);
        fd = -1;
    }
    return result;
}

// The name lookup of HOST as an errno-like result: EHOSTUNREACH when the
// name is unknown (the caller words it).
LinkResult lookUp(const std::string& host, const std::string& port, addrinfo*& found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status == 0) return {};
    if (status == EAI_SYSTEM) return fromErrno();
    return {LinkStatus::failed, EHOSTUNREACH};
}

// Our environment without the variable `name` (the password is not the
// command's business).
std::vector<char*> environmentWithout(std::string_view name)
{
    std::vector<char*> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') continue;
        kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

// True once `child` has ended, within `ms`. It is not reaped yet, so that
// its process id, which names its process group, cannot be taken by
// another process before the group is signalled.
bool endedWithin(pid_t child, int pidfd, int ms)
{
    if (pidfd >= 0) {
        pollfd watched{pidfd, POLLIN, 0};
        const Clock::time_point deadline = deadlineIn(ms);
        while (poll(&watched, 1, msLeft(deadline)) < 0 && errno == EINTR) {
        }
    }
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Signals the command's process group: the command and whatever it
// started, which would otherwise outlive the link. A stopped member is
// woken, or it would not act on the signal.
void signalGroup(pid_t child, int signal)
{
    (void)kill(-child, signal);
    if (signal != SIGKILL) (void)kill(-child, SIGCONT);
}

// The command gets a few seconds to end after its input closes, a few
// more after SIGTERM; one that ignores SIGTERM is killed with its group.
// What it leaves running in its group gets SIGTERM.
void waitForChild(pid_t child)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool ended = endedWithin(child, pidfd, commandEndMs);
    if (!ended) {
        signalGroup(child, SIGTERM);
        ended = endedWithin(child, pidfd, commandTermMs);
    }
    signalGroup(child, ended ? SIGTERM : SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) close(pidfd);
}

// Connects `fd` to HOST at PORT, trying each address the name has.
LinkResult connectTcp(const std::string& host, const std::string& port, int timeoutMs, const volatile std::sig_atomic_t* stop,
                      int& fd)
{
    addrinfo* found = nullptr;
    if (LinkResult looked = lookUp(host, port, found); !looked.ok()) return looked;
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    LinkResult result{LinkStatus::failed, ECONNREFUSED};
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        result = connectOne(*address, deadline, stop, fd);
        if (result.ok() || result.status == LinkStatus::interrupted) break;
    }
    freeaddrinfo(found);
    if (!result.ok()) return result;
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {};
}

LinkResult fromAgw(const AgwResult& result)
{
    switch (result.status) {
    case AgwStatus::ok: return {};
    case AgwStatus::timedOut: return {LinkStatus::timedOut};
    case AgwStatus::closed: return {LinkStatus::closed};
    case AgwStatus::interrupted: return {LinkStatus::interrupted};
    case AgwStatus::failed: return {LinkStatus::failed, result.error};
    case AgwStatus::refused: return {LinkStatus::failed, result.error == 0 ? ECONNREFUSED : result.error};
    case AgwStatus::noAnswer: return {LinkStatus::failed, ETIMEDOUT};
    case AgwStatus::protocol: return {LinkStatus::failed, EPROTO};
    }
    return {LinkStatus::failed, EPROTO};
}

bool isAgwLink(const BoardLink& link) { return link.agw.fd >= 0; }

}  // namespace

LinkResult connectTcpLink(BoardLink& link, const std::string& host, const std::string& port, int timeoutMs,
                          const volatile std::sig_atomic_t* stop)
{
    if (LinkResult connected = connectTcp(host, port, timeoutMs, stop, link.fd); !connected.ok()) return connected;
    // ELIBACC: "Can not access a needed shared library".
    if (telnetLibrary() == nullptr) {
        closeLink(link);
        return {LinkStatus::failed, ELIBACC};
    }
    link.telnet = telnet().init(telnetOptions, onTelnetEvent, 0, &link);
    if (link.telnet == nullptr) {
        closeLink(link);
        return {LinkStatus::failed, ENOMEM};
    }
    return {};
}

LinkResult connectAgwLink(BoardLink& link, const std::string& host, const std::string& port, const AgwPath& path,
                          int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    int fd = -1;
    if (LinkResult connected = connectTcp(host, port, timeoutMs, stop, fd); !connected.ok()) return connected;
    const LinkResult opened = fromAgw(openAgwSession(link.agw, fd, path, timeoutMs, stop));
    if (!opened.ok()) closeLink(link);
    return opened;
}

LinkResult startCommandLink(BoardLink& link, const std::string& command)
{
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return fromErrno();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own, so that its end can end what it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char shell[] = "/bin/sh";
    char flag[] = "-c";
    std::string text = command;
    char* arguments[] = {shell, flag, text.data(), nullptr};
    std::vector<char*> environment = environmentWithout(hiddenVariable);
    const int spawned = posix_spawn(&link.child, shell, &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        link.child = -1;
        return {LinkStatus::failed, spawned};
    }
    link.fd = ends[0];
    const int flags = fcntl(link.fd, F_GETFL);
    if (flags >= 0) (void)fcntl(link.fd, F_SETFL, flags | O_NONBLOCK);
    return {};
}

LinkResult sendLinkLine(BoardLink& link, std::string_view line, int timeoutMs)
{
    std::string bytes(line);
    bytes += '\r';
    if (isAgwLink(link)) return fromAgw(sendAgwData(link.agw, bytes, timeoutMs));
    if (link.telnet != nullptr)
        telnet().send(link.telnet, bytes.data(), bytes.size());
    else
        link.outgoing += bytes;
    return flushOutgoing(link, deadlineIn(timeoutMs));
}

LinkResult receiveLink(BoardLink& link, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    if (isAgwLink(link)) {
        link.agw.stop = stop;
        return fromAgw(receiveAgwData(link.agw, link.received, timeoutMs));
    }
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    for (;;) {
        if (LinkResult waited = waitFor(link, POLLIN, deadline, stop); !waited.ok()) return waited;
        char buffer[4096];
        const ssize_t n = recv(link.fd, buffer, sizeof buffer, 0);
        if (n == 0) return {LinkStatus::closed};
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (isLinkGone(errno)) return {LinkStatus::closed};
            return fromErrno();
        }
        if (link.telnet == nullptr) {
            link.received.append(buffer, static_cast<std::size_t>(n));
            return {};
        }
        telnet().recv(link.telnet, buffer, static_cast<std::size_t>(n));
        if (link.telnetFailed) return {LinkStatus::failed, EPROTO};
        // Negotiation answers go out at once; the board may wait for them.
        if (LinkResult flushed = flushOutgoing(link, deadline); !flushed.ok()) return flushed;
        if (!link.received.empty()) return {};
        // Negotiation alone, without end, does not hold the wait open.
        if (msLeft(deadline) == 0) return {LinkStatus::timedOut};
    }
}

void closeLink(BoardLink& link)
{
    closeAgwSession(link.agw);
    if (link.telnet != nullptr) telnet().free(link.telnet);
    link.telnet = nullptr;
    if (link.fd >= 0) close(link.fd);
    link.fd = -1;
    if (link.child > 0) waitForChild(link.child);
    link.child = -1;
    link.outgoing.clear();
}
