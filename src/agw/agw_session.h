// A connected-mode AX.25 session through a software modem's AGW port, on
// a TCP socket the caller has connected: register our call, connect
// (through digipeaters when a path is given; a link an earlier client left
// up between the same two stations is closed and connected anew, as the
// far end's state on it is unknown), exchange data, and disconnect once the modem has sent all that
// is queued. Every wait is a poll(2) with a deadline; nothing here prints.
// A link the station disconnected, or whose port the modem closed, ends
// as closed.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct AgwPath {
    std::string call;                      // ours
    std::string remote;                    // the station we connect to
    std::vector<std::string> digipeaters;  // in order, at most 7
};

struct AgwSession {
    int fd = -1;                 // the modem's TCP port, owned by the session
    AgwPath path;
    std::string inbound;         // bytes from the modem not yet a whole frame
    bool connected = false;      // data may go both ways
    bool linkMayBeUp = false;    // a connect was asked for and no disconnect has come since
    bool remoteGone = false;     // the disconnect has come; reported once the data before it is taken
    int closeWaitMs = 120000;    // the longest each wait of the close takes: for the queue, for the disconnect
    const volatile std::sig_atomic_t* stop = nullptr;
};

// Registers path.call on the modem behind `fd` (the session owns it from
// here on, also on failure) and connects; a link found up already is
// disconnected and connected anew. The radio side's failures come back
// as refusals in its words: the modem would not register the call, the
// station refused the connect or never answered, the modem sent a frame
// no modem sends.
Result openAgwSession(AgwSession& session, int fd, const AgwPath& path, int timeoutMs,
                      const volatile std::sig_atomic_t* stop = nullptr);

// Hands `bytes` to the modem for the station, in frames it need not split.
Result sendAgwData(AgwSession& session, std::string_view bytes, int timeoutMs);

// Waits at most `timeoutMs` for data from the station and appends it to
// `into` (ok); closed once the station has disconnected and all the data
// before that was taken.
Result receiveAgwData(AgwSession& session, std::string& into, int timeoutMs);

// Waits until the modem has sent what is queued (not at all once `stop` is
// set), disconnects, and closes the socket; neither wait takes longer
// than closeWaitMs.
void closeAgwSession(AgwSession& session);
