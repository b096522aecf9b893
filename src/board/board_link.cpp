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
    switch (event->type) {
    case TELNET_EV_DATA: link.received.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: link.outgoing.append(event->data.buffer, event->data.size); break;
    case TELNET_EV_ERROR: link.telnetFailed = true; break;
    default: break;
    }
}

Result linkClosed() { return {0, ResultKind::closed}; }

Result flushOutgoing(BoardLink& link, Clock::time_point deadline)
{
    while (!link.outgoing.empty()) {
        std::size_t n = 0;
        const Result sent = sendSome(link.fd, link.outgoing.data(), link.outgoing.size(), MSG_NOSIGNAL, n);
        if (n > 0) {
            link.outgoing.erase(0, n);
            continue;
        }
        if (wouldBlock(sent)) {
            if (Result waited = waitReady(link.fd, POLLOUT, deadline, nullptr); !waited.ok()) return waited;
            continue;
        }
        return sent;
    }
    return {};
}

bool isAgwLink(const BoardLink& link) { return link.agw.fd >= 0; }

}  // namespace

Result connectTcpLink(BoardLink& link, const std::string& host, const std::string& port, int timeoutMs,
                      const volatile std::sig_atomic_t* stop)
{
    if (Result connected = connectTcp(host, port, timeoutMs, stop, link.fd); !connected.ok()) return connected;
    // ELIBACC: "Can not access a needed shared library".
    if (telnetLibrary() == nullptr) {
        closeLink(link);
        return Result{ELIBACC};
    }
    link.telnet = telnet().init(telnetOptions, onTelnetEvent, 0, &link);
    if (link.telnet == nullptr) {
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
    const Result opened = openAgwSession(link.agw, fd, path, timeoutMs, stop);
    if (!opened.ok()) closeLink(link);
    return opened;
}

Result startCommandLink(BoardLink& link, const std::string& command)
{
    return startShellCommand(command, hiddenVariable, link.child, link.fd);
}

Result sendLinkLine(BoardLink& link, std::string_view line, int timeoutMs)
{
    return sendLinkBytes(link, std::string(line) + link.lineEnd, timeoutMs);
}

Result sendLinkBytes(BoardLink& link, std::string_view bytes, int timeoutMs)
{
    if (isAgwLink(link)) return sendAgwData(link.agw, bytes, timeoutMs);
    if (link.telnet != nullptr)
        telnet().send(link.telnet, bytes.data(), bytes.size());
    else
        link.outgoing += bytes;
    return flushOutgoing(link, deadlineIn(timeoutMs));
}

Result receiveLink(BoardLink& link, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    if (isAgwLink(link)) {
        link.agw.stop = stop;
        return receiveAgwData(link.agw, link.received, timeoutMs);
    }
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    for (;;) {
        if (Result waited = waitReady(link.fd, POLLIN, deadline, stop); !waited.ok()) return waited;
        char buffer[4096];
        std::size_t n = 0;
        if (const Result got = receiveSome(link.fd, buffer, sizeof buffer, 0, n); !got.ok()) {
            if (wouldBlock(got)) continue;
            return got;
        }
        if (n == 0) return linkClosed();
        if (link.telnet == nullptr) {
            link.received.append(buffer, n);
            return {};
        }
        telnet().recv(link.telnet, buffer, n);
        if (link.telnetFailed) return Result{EPROTO};
        // Negotiation answers go out at once; the board may wait for them.
        if (Result flushed = flushOutgoing(link, deadline); !flushed.ok()) return flushed;
        if (!link.received.empty()) return {};
        // Negotiation alone, without end, does not hold the wait open.
        if (msLeft(deadline) == 0) return {0, ResultKind::timedOut};
    }
}

void closeLink(BoardLink& link)
{
    closeAgwSession(link.agw);
    if (link.telnet != nullptr) telnet().free(link.telnet);
    link.telnet = nullptr;
    if (link.fd >= 0) close(link.fd);
    link.fd = -1;
    if (link.child > 0) endProcessGroup(link.child);
    link.child = -1;
    link.outgoing.clear();
}
