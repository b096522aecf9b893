// The link to the board over TCP (with libtelnet answering the option
// negotiation and escaping 0xFF bytes) or over a command's standard input
// and output (a socket pair). All waits are poll(2) with a deadline.
// libtelnet is loaded when the first TCP link opens, so the editor's start
// never pays for it.
#include "board/board_link.h"

#include <cerrno>
#include <dlfcn.h>
// For the types and constants only; the functions come from dlsym.
#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "edges/child_process.h"
#include "edges/loaded_library.h"
#include "edges/posix_io.h"
#include "edges/socket.h"

namespace {

constexpr std::string_view hiddenVariable = "TARVO_BBS_PASSWORD";

// The options the sender agrees to: the board may echo and may suppress
// go-ahead; everything else libtelnet refuses for us.
const telnet_telopt_t telnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

using Clock = SteadyClock;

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

void onTelnetEvent(telnet_t*, telnet_event_t* event, void* data)
{
    BoardLink& link = *static_cast<BoardLink*>(data);
    TelnetLink& telnetLink = std::get<TelnetLink>(link.transport);
    switch (event->type) {
    case TELNET_EV_DATA: link.received.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: telnetLink.outgoing.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_ERROR: telnetLink.failed = true; break;
    default: break;
    }
}

Result linkClosed() { return {0, ResultKind::closed}; }

bool isLinkGone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

Result flushOutgoing(int fd, std::string& outgoing, Clock::time_point deadline)
{
    while (!outgoing.empty()) {
        std::size_t n = 0;
        const Result sent = sendSome(fd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL, n);
        if (n > 0) {
            outgoing.erase(0, n);
            continue;
        }
        if (sent.error == EAGAIN || sent.error == EWOULDBLOCK) {
            if (Result waited = waitReady(fd, POLLOUT, deadline, nullptr); !waited.ok()) return waited;
            continue;
        }
        if (isLinkGone(sent.error)) return linkClosed();
        return sent;
    }
    return {};
}

Result notOpen() { return refusal("the link is not open"); }

// Waits for bytes on `fd` and reads what came; `got` is 0 when the other
// end closed.
Result receiveOn(int fd, Clock::time_point deadline, const volatile std::sig_atomic_t* stop, char* buffer,
                 std::size_t size, std::size_t& got)
{
    for (;;) {
        if (Result waited = waitReady(fd, POLLIN, deadline, stop); !waited.ok()) return waited;
        if (const Result r = receiveSome(fd, buffer, size, 0, got); !r.ok()) {
            if (r.error == EAGAIN || r.error == EWOULDBLOCK) continue;
            if (isLinkGone(r.error)) return linkClosed();
            return r;
        }
        return got == 0 ? linkClosed() : Result{};
    }
}

Result receiveTelnet(BoardLink& link, TelnetLink& t, Clock::time_point deadline, const volatile std::sig_atomic_t* stop)
{
    for (;;) {
        char buffer[4096];
        std::size_t n = 0;
        if (Result r = receiveOn(t.fd, deadline, stop, buffer, sizeof buffer, n); !r.ok()) return r;
        telnet().recv(t.telnet, buffer, n);
        if (t.failed) return refusal("the board's telnet negotiation makes no sense");
        // Negotiation answers go out at once; the board may wait for them.
        if (Result flushed = flushOutgoing(t.fd, t.outgoing, deadline); !flushed.ok()) return flushed;
        if (!link.received.empty()) return {};
        // Negotiation alone, without end, does not hold the wait open.
        if (msLeft(deadline) == 0) return {0, ResultKind::timedOut};
    }
}

}  // namespace

Result connectTcpLink(BoardLink& link, const std::string& host, const std::string& port, int timeoutMs,
                      const volatile std::sig_atomic_t* stop)
{
    int fd = -1;
    if (Result connected = connectTcp(host, port, timeoutMs, stop, fd); !connected.ok()) return connected;
    TelnetLink& t = link.transport.emplace<TelnetLink>();
    t.fd = fd;
    if (telnetLibrary() == nullptr) {
        closeLink(link);
        return refusal("the telnet library (libtelnet.so.2) cannot be loaded");
    }
    t.telnet = telnet().init(telnetOptions, onTelnetEvent, 0, &link);
    if (t.telnet == nullptr) {
        closeLink(link);
        return Result{ENOMEM};
    }
    link.lineEnd = "\r\n";
    return {};
}

Result connectAgwLink(BoardLink& link, const std::string& host, const std::string& port, const AgwPath& path,
                      int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    int fd = -1;
    if (Result connected = connectTcp(host, port, timeoutMs, stop, fd); !connected.ok()) return connected;
    AgwLink& agw = link.transport.emplace<AgwLink>();
    const Result opened = openAgwSession(agw.session, fd, path, timeoutMs, stop);
    if (!opened.ok()) closeLink(link);
    return opened;
}

Result startCommandLink(BoardLink& link, const std::string& command)
{
    CommandLink& c = link.transport.emplace<CommandLink>();
    const Result started = startShellCommand(command, hiddenVariable, c.child, c.fd);
    if (!started.ok()) link.transport.emplace<std::monostate>();
    return started;
}

Result sendLinkLine(BoardLink& link, std::string_view line, int timeoutMs)
{
    return sendLinkBytes(link, std::string(line) + link.lineEnd, timeoutMs);
}

Result sendLinkBytes(BoardLink& link, std::string_view bytes, int timeoutMs)
{
    if (auto* agw = std::get_if<AgwLink>(&link.transport)) return sendAgwData(agw->session, bytes, timeoutMs);
    if (auto* t = std::get_if<TelnetLink>(&link.transport)) {
        telnet().send(t->telnet, bytes.data(), bytes.size());
        return flushOutgoing(t->fd, t->outgoing, deadlineIn(timeoutMs));
    }
    if (auto* c = std::get_if<CommandLink>(&link.transport)) {
        c->outgoing += bytes;
        return flushOutgoing(c->fd, c->outgoing, deadlineIn(timeoutMs));
    }
    return notOpen();
}

Result receiveLink(BoardLink& link, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    if (auto* agw = std::get_if<AgwLink>(&link.transport)) {
        agw->session.stop = stop;
        return receiveAgwData(agw->session, link.received, timeoutMs);
    }
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    if (auto* t = std::get_if<TelnetLink>(&link.transport)) return receiveTelnet(link, *t, deadline, stop);
    if (auto* c = std::get_if<CommandLink>(&link.transport)) {
        char buffer[4096];
        std::size_t n = 0;
        if (Result r = receiveOn(c->fd, deadline, stop, buffer, sizeof buffer, n); !r.ok()) return r;
        link.received.append(buffer, n);
        return {};
    }
    return notOpen();
}

void closeLink(BoardLink& link)
{
    if (auto* agw = std::get_if<AgwLink>(&link.transport)) closeAgwSession(agw->session);
    if (auto* t = std::get_if<TelnetLink>(&link.transport)) {
        if (t->telnet != nullptr) telnet().free(t->telnet);
        if (t->fd >= 0) close(t->fd);
    }
    if (auto* c = std::get_if<CommandLink>(&link.transport)) {
        if (c->fd >= 0) close(c->fd);
        if (c->child > 0) endProcessGroup(c->child);
    }
    link.transport.emplace<std::monostate>();
}
