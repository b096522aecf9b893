#include "edges/posix_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

Result fromErrno() { return Result{errno}; }

// A socket call's failure: the other end gone is a closed link.
Result socketFailure()
{
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return {0, ResultKind::closed};
    return fromErrno();
}

}  // namespace

int msLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

SteadyClock::time_point deadlineIn(int ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }

Result sendSome(int fd, const char* bytes, std::size_t size, int flags, std::size_t& sent)
{
    sent = 0;
    for (;;) {
        const ssize_t n = send(fd, bytes, size, flags);
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) return socketFailure();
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
        if (errno != EINTR) return socketFailure();
    }
}

bool wouldBlock(const Result& result) { return result.error == EAGAIN || result.error == EWOULDBLOCK; }

void wakeThroughPipe(int fd)
{
    const char byte = 0;
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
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
