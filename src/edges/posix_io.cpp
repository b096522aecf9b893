#include "edges/posix_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Result fromErrno() { return Result{errno}; }

}  // namespace

int msLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

SteadyClock::time_point deadlineIn(int ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }

Result openRetrying(const std::string& path, int flags, mode_t mode, int& fd)
{
    do fd = open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? fromErrno() : Result{};
}

Result openPlainFileForReading(const std::string& path, int& fd)
{
    if (Result r = openRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd); !r.ok()) return r;
    struct stat info {};
    Result refused;
    if (fstat(fd, &info) != 0) refused = fromErrno();
    else if (!S_ISREG(info.st_mode)) refused = Result{S_ISDIR(info.st_mode) ? EISDIR : ENODEV};
    if (refused.ok()) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return {};
    }
    close(fd);
    fd = -1;
    return refused;
}

Result readSome(int fd, char* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return fromErrno();
    }
}

Result sendSome(int fd, const char* bytes, std::size_t size, int flags, std::size_t& sent)
{
    sent = 0;
    for (;;) {
        const ssize_t n = send(fd, bytes, size, flags);
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return fromErrno();
    }
}

Result receiveSome(int fd, char* buffer, std::size_t size, int flags, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = recv(fd, buffer, size, flags);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return fromErrno();
    }
}

Result writeAllAt(int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fromErrno();
        if (n == 0) return Result{ENOSPC};
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return {};
}

Result readAllAt(int fd, std::string& bytes, off_t at, std::size_t length)
{
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, bytes.data() + done, length - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fromErrno();
        if (n == 0) break;  // shorter than its size said: its end is what counts
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return {};
}

Result syncFile(int fd)
{
    while (fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return {};
        return fromErrno();
    }
    return {};
}

Result closeFd(int fd)
{
    if (close(fd) == 0 || errno == EINTR) return {};
    return fromErrno();
}

Result waitReady(int fd, short events, SteadyClock::time_point deadline, const volatile std::sig_atomic_t* stop)
{
    for (;;) {
        // Also before the first wait: a signal that came while the caller
        // was busy does not wait for the next one.
        if (stop != nullptr && *stop != 0) return {0, ResultKind::interrupted};
        pollfd watched{fd, events, 0};
        const int ready = poll(&watched, 1, msLeft(deadline));
        if (ready > 0) return {};
        if (ready == 0) return {0, ResultKind::timedOut};
        if (errno != EINTR) return fromErrno();
    }
}
