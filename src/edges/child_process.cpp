#include "edges/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "edges/posix_io.h"

extern char** environ;

namespace {

constexpr int commandEndMs = 5000;
constexpr int commandTermMs = 2000;

// Our environment without the variable `name`.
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
    if (pidfd >= 0) (void)waitReady(pidfd, POLLIN, deadlineIn(ms), nullptr);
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

}  // namespace

Result startShellCommand(const std::string& command, std::string_view hidden, pid_t& child, int& fd)
{
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return Result{errno};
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
    std::vector<char*> environment = environmentWithout(hidden);
    const int spawned = posix_spawn(&child, shell, &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        child = -1;
        return Result{spawned};
    }
    fd = ends[0];
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return {};
}

void endProcessGroup(pid_t child)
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
