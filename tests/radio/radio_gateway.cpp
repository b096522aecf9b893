// The board's end of the radio test: takes the connections the board's
// modem accepts for BBSCALL on its AGW port and joins each to the board's
// telnet port, answering the board's "Callsign :" with the caller's call,
// so the board sees the radio user under that call. The board's CR LF line
// ends become CR alone, as on a board's radio port. A new connection from
// the same station replaces the old one: the board's session on it ends.
// When the board closes, the gateway disconnects the station once its
// modem has sent everything queued.
//
// Usage: radio_gateway AGW_PORT BBSCALL TELNET_PORT   (both on 127.0.0.1)
// Prints "ready" on standard output once the call is registered.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "agw/agw_frame.h"
#include "support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Gateway {
    int agw = -1;
    int telnet = -1;
    std::string bbsCall;
    int telnetPort = 0;
    std::string caller;
    std::string fromAgw;          // bytes from the modem, not yet a whole frame
    std::string toBoard;          // the station's data while the board still asks the call
    std::string fromBoard;        // the board's text before "Callsign :" has come
    bool loggedIn = false;
    bool pendingCr = false;       // the board's last byte was CR: a LF after it is dropped
    int telnetState = 0;          // 0 plain, 1 after IAC, 2 after IAC and a command
    bool closing = false;         // the board has closed: disconnect once the queue is empty
    Clock::time_point nextQuery{};
};

void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void toStation(Gateway& g, const std::string& data)
{
    for (std::size_t at = 0; at < data.size(); at += agwMaxSendBytes)
        sendAll(g.agw, encodeAgwFrame(dataFrame(g.bbsCall, g.caller, data.substr(at, agwMaxSendBytes))));
}

void endBoardSession(Gateway& g)
{
    if (g.telnet >= 0) close(g.telnet);
    g.telnet = -1;
    g.loggedIn = false;
    g.closing = false;
    g.toBoard.clear();
    g.fromBoard.clear();
    g.pendingCr = false;
    g.telnetState = 0;
}

// The board's bytes without telnet commands, CR LF as CR.
std::string plainText(Gateway& g, const char* bytes, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (g.telnetState == 1) {
            g.telnetState = byte == 0xFF ? 0 : (byte >= 0xFB && byte <= 0xFE) ? 2 : 0;
            if (byte == 0xFF) text += static_cast<char>(byte);
            continue;
        }
        if (g.telnetState == 2) {
            g.telnetState = 0;
            continue;
        }
        if (byte == 0xFF) {
            g.telnetState = 1;
            continue;
        }
        if (byte == '\n' && g.pendingCr) {
            g.pendingCr = false;
            continue;
        }
        g.pendingCr = byte == '\r';
        text += static_cast<char>(byte);
    }
    return text;
}

void fromBoard(Gateway& g)
{
    char bytes[4096];
    const ssize_t n = recv(g.telnet, bytes, sizeof bytes, 0);
    if (n <= 0) {
        std::fprintf(stderr, "gateway: the board closed the session of %s\n", g.caller.c_str());
        close(g.telnet);
        g.telnet = -1;
        g.closing = true;
        g.nextQuery = Clock::now();
        return;
    }
    const std::string text = plainText(g, bytes, static_cast<std::size_t>(n));
    if (g.loggedIn) {
        toStation(g, text);
        return;
    }
    g.fromBoard += text;
    if (g.fromBoard.find("Callsign :") == std::string::npos) return;
    g.loggedIn = true;
    g.fromBoard.clear();
    sendAll(g.telnet, g.caller + "\r");
    if (!g.toBoard.empty()) sendAll(g.telnet, g.toBoard);
    g.toBoard.clear();
}

void onFrame(Gateway& g, const AgwFrame& frame)
{
    if (frame.kind == 'X') {
        std::printf(isRegistered(frame) ? "ready\n" : "refused\n");
        std::fflush(stdout);
        if (!isRegistered(frame)) std::exit(1);
        return;
    }
    // The answer to 'Y' names the calls as the question did.
    if (frame.kind == 'Y' && g.closing && sameStation(frame.callTo, g.caller)) {
        const std::optional<std::uint32_t> count = outstandingCount(frame);
        if (count && *count == 0) {
            sendAll(g.agw, encodeAgwFrame(disconnectFrame(g.bbsCall, g.caller)));
            g.closing = false;
        }
        return;
    }
    if (frame.kind == 'C' && sameStation(frame.callTo, g.bbsCall)) {
        if (g.telnet >= 0 || g.closing) std::fprintf(stderr, "gateway: %s connects again: its old session ends\n", frame.callFrom.c_str());
        endBoardSession(g);
        g.caller = frame.callFrom;
        g.telnet = connectLoopback(g.telnetPort);
        std::fprintf(stderr, "gateway: %s connected%s\n", g.caller.c_str(), g.telnet < 0 ? ", but the board is not there" : "");
        if (g.telnet < 0) sendAll(g.agw, encodeAgwFrame(disconnectFrame(g.bbsCall, g.caller)));
        return;
    }
    if (!sameStation(frame.callFrom, g.caller)) return;
    if (frame.kind == 'D' && g.telnet >= 0) {
        if (g.loggedIn)
            sendAll(g.telnet, frame.data);
        else
            g.toBoard += frame.data;
    } else if (frame.kind == 'd') {
        std::fprintf(stderr, "gateway: %s disconnected\n", g.caller.c_str());
        endBoardSession(g);
    }
}

bool readModem(Gateway& g)
{
    char bytes[4096];
    const ssize_t n = recv(g.agw, bytes, sizeof bytes, 0);
    if (n <= 0) return false;
    g.fromAgw.append(bytes, static_cast<std::size_t>(n));
    for (;;) {
        const AgwParsed parsed = parseAgwFrame(g.fromAgw);
        if (parsed.result == AgwParse::tooLong) return false;
        if (parsed.result != AgwParse::frame) return true;
        g.fromAgw.erase(0, parsed.used);
        onFrame(g, parsed.frame);
    }
}

int waitMs(const Gateway& g)
{
    if (!g.closing) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(g.nextQuery - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s AGW_PORT BBSCALL TELNET_PORT\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Gateway g;
    g.bbsCall = argv[2];
    g.telnetPort = std::atoi(argv[3]);
    g.agw = connectLoopback(std::atoi(argv[1]));
    if (g.agw < 0) {
        std::perror("gateway: the modem's AGW port");
        return 1;
    }
    sendAll(g.agw, encodeAgwFrame(registerCallFrame(g.bbsCall)));
    for (;;) {
        pollfd watched[2] = {{g.agw, POLLIN, 0}, {g.telnet, POLLIN, 0}};
        if (poll(watched, g.telnet >= 0 ? 2 : 1, waitMs(g)) < 0 && errno == EINTR) continue;
        if (watched[0].revents != 0 && !readModem(g)) return 0;
        if (g.telnet >= 0 && watched[1].revents != 0) fromBoard(g);
        if (g.closing && Clock::now() >= g.nextQuery) {
            // The board is done: the station is told so once all of its
            // last words have gone out.
            sendAll(g.agw, encodeAgwFrame(outstandingFramesQuery(g.bbsCall, g.caller)));
            g.nextQuery = Clock::now() + std::chrono::milliseconds(300);
        }
    }
}
