#include "edges/socket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "edges/posix_io.h"

namespace {

Result fromErrno() { return Result{errno}; }

Result connectOne(const addrinfo& address, SteadyClock::time_point deadline, const volatile std::sig_atomic_t* stop, int& fd)
{
    fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return fromErrno();
    Result result;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            result = fromErrno();
        } else {
            result = waitReady(fd, POLLOUT, deadline, stop);
            int error = 0;
            socklen_t length = sizeof error;
            if (result.ok() && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) result = fromErrno();
            if (result.ok() && error != 0) result = Result{error};
        }
    }
    if (!result.ok()) {
        close(fd);
        fd = -1;
    }
    return result;
}

constexpr const char* noRoute = "unknown host or no route to it";

// The name lookup of HOST: EHOSTUNREACH when the name is unknown.
Result lookUp(const std::string& host, const std::string& port, addrinfo*& found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status == 0) return {};
    if (status == EAI_SYSTEM) return fromErrno();
    return {EHOSTUNREACH, ResultKind::system, noRoute};
}

}  // namespace

Result connectTcp(const std::string& host, const std::string& port, int timeoutMs,
                  const volatile std::sig_atomic_t* stop, int& fd)
{
    addrinfo* found = nullptr;
    if (Result looked = lookUp(host, port, found); !looked.ok()) return looked;
    const SteadyClock::time_point deadline = deadlineIn(timeoutMs);
    Result result{ECONNREFUSED};
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        result = connectOne(*address, deadline, stop, fd);
        if (result.ok() || result.kind == ResultKind::interrupted) break;
    }
    freeaddrinfo(found);
    if (result.error == EHOSTUNREACH) result.words = noRoute;
    if (!result.ok()) return result;
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {};
}
