// The link to the board: a TCP connection that speaks telnet, a command
// (run by /bin/sh -c) whose standard input and output are the link, such
// as a radio connect program, or an AX.25 connection through a software
// modem's AGW port. All pass lines out and bytes in; every wait is a
// poll(2) bounded by a timeout. A link the other end closed ends as
// closed; a failed system call as the system's error; each kind of link
// names its own failures in its words. Nothing here prints anything.
#pragma once

#include <csignal>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>

#include "agw/agw_session.h"
#include "base/result.h"

struct telnet_t;

// A TCP connection that speaks telnet.
struct TelnetLink {
    int fd = -1;
    telnet_t* telnet = nullptr;
    std::string outgoing;  // bytes the telnet layer wants to send
    bool failed = false;   // the other end's negotiation made no sense
};

// A command whose standard input and output are the link (a socket pair).
struct CommandLink {
    int fd = -1;
    pid_t child = -1;
    std::string outgoing;
};

// An AX.25 connection through a software modem.
struct AgwLink {
    AgwSession session;
};

struct BoardLink {
    std::variant<std::monostate, TelnetLink, CommandLink, AgwLink> transport;  // monostate: not open
    std::string received;        // bytes from the board not yet taken
    // What ends a line sent: CR over a radio link and a command; over
    // telnet CR LF, the telnet line end, unless the board ends its own
    // lines with CR alone.
    std::string lineEnd = "\r";
};

// Connects to HOST at PORT (a name or an address), trying each address
// the name has, within `timeoutMs` (the name lookup itself is the
// resolver's); `stop` as for receiveLink.
Result connectTcpLink(BoardLink& link, const std::string& host, const std::string& port, int timeoutMs,
                      const volatile std::sig_atomic_t* stop = nullptr);

// Connects to the software modem at HOST:PORT and through it to the
// board's station, as `path` says, within `timeoutMs`. The failures of
// the radio side come back in the modem session's words.
Result connectAgwLink(BoardLink& link, const std::string& host, const std::string& port, const AgwPath& path,
                      int timeoutMs, const volatile std::sig_atomic_t* stop = nullptr);

// Starts `command` with /bin/sh -c in a process group of its own (so it
// cannot read the terminal), its standard input and output the link, its
// standard error ours, our environment without TARVO_BBS_PASSWORD.
Result startCommandLink(BoardLink& link, const std::string& command);

// Sends `line` and the link's line end to the board.
Result sendLinkLine(BoardLink& link, std::string_view line, int timeoutMs);

// Sends `bytes` as they are, with no line end (a board's one-byte answer).
Result sendLinkBytes(BoardLink& link, std::string_view bytes, int timeoutMs);

// Waits at most `timeoutMs` for bytes from the board and adds them to
// link.received. `stop`, when given, is looked at whenever a signal ends
// the wait: once it is set the wait ends as interrupted.
Result receiveLink(BoardLink& link, int timeoutMs, const volatile std::sig_atomic_t* stop = nullptr);

// Closes the link; a radio link first waits until the modem has sent what
// is queued (at most the connect's time limit) and disconnects; a command
// gets a few seconds to end after its input closes, then SIGTERM, and
// SIGKILL when it still runs; what it started in its process group is
// ended with it.
void closeLink(BoardLink& link);
