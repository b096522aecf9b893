// The AGW session: frames out with send(2), frames in through the bounded
// parser; the answers the client waits for are picked out by kind and by
// the two calls, and everything else the modem says is passed over.
#include "agw/agw_session.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agw/agw_frame.h"
#include "edges/posix_io.h"

namespace {

using Clock = SteadyClock;

// Between two questions how much is still queued: a frame at 1200 baud
// takes about two seconds, so a closer look gains nothing.
constexpr int queuePollMs = 500;
// The disconnect itself: one frame each way, with the modem's retries.
constexpr int disconnectWaitMs = 20000;

bool stopped(const AgwSession& session) { return session.stop != nullptr && *session.stop != 0; }

Result waitFor(const AgwSession& session, short events, Clock::time_point deadline, bool heedStop = true)
{
    return waitReady(session.fd, events, deadline, heedStop ? session.stop : nullptr);
}

Result sendFrame(const AgwSession& session, const AgwFrame& frame, Clock::time_point deadline)
{
    const std::string bytes = encodeAgwFrame(frame);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        std::size_t n = 0;
        const Result out = sendSome(session.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT, n);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (out.error == EAGAIN || out.error == EWOULDBLOCK) {
            // Once part of a frame is out, the rest must follow: only the
            // deadline ends this wait, not a stop request.
            if (Result waited = waitFor(session, POLLOUT, deadline, sent == 0); !waited.ok()) return waited;
            continue;
        }
        if (out.error == EPIPE || out.error == ECONNRESET) return Result{0, ResultKind::closed};
        return out;
    }
    return {};
}

// A frame about the link between our call and the station's.
bool isOurLink(const AgwSession& session, const AgwFrame& frame)
{
    return sameStation(frame.callFrom, session.path.remote) && sameStation(frame.callTo, session.path.call);
}

// The next frame from the modem, waiting until `deadline`.
Result nextFrame(AgwSession& session, AgwFrame& frame, Clock::time_point deadline, bool heedStop = true)
{
    for (;;) {
        const AgwParsed parsed = parseAgwFrame(session.inbound);
        if (parsed.result == AgwParse::tooLong) return refusal("the modem does not speak the AGW protocol");
        if (parsed.result == AgwParse::frame) {
            frame = parsed.frame;
            session.inbound.erase(0, parsed.used);
            if (frame.kind == 'd' && isOurLink(session, frame)) session.linkMayBeUp = false;
            return {};
        }
        if (Result waited = waitFor(session, POLLIN, deadline, heedStop); !waited.ok()) return waited;
        char bytes[4096];
        std::size_t n = 0;
        if (const Result got = receiveSome(session.fd, bytes, sizeof bytes, MSG_DONTWAIT, n); !got.ok()) {
            if (got.error == EAGAIN || got.error == EWOULDBLOCK) continue;
            if (got.error == ECONNRESET) return Result{0, ResultKind::closed};
            return got;
        }
        if (n == 0) return Result{0, ResultKind::closed};
        session.inbound.append(bytes, n);
    }
}

// The answer to a question: 'X' names our call alone, 'Y' the two calls
// in the order the question gave them, the others the station first.
bool answersUs(const AgwSession& session, char kind, const AgwFrame& frame)
{
    if (frame.kind != kind) return false;
    if (kind == 'X') return true;
    if (kind == 'Y') return sameStation(frame.callFrom, session.path.call) && sameStation(frame.callTo, session.path.remote);
    return isOurLink(session, frame);
}

// Waits for the answer of `kind`, or the link's disconnect ('d').
Result awaitKind(AgwSession& session, char kind, AgwFrame& frame, Clock::time_point deadline, bool heedStop = true)
{
    for (;;) {
        if (Result r = nextFrame(session, frame, deadline, heedStop); !r.ok()) return r;
        if (answersUs(session, kind, frame) || answersUs(session, 'd', frame)) return {};
    }
}

Result registerCall(AgwSession& session, Clock::time_point deadline)
{
    if (Result r = sendFrame(session, registerCallFrame(session.path.call), deadline); !r.ok()) return r;
    AgwFrame answer;
    if (Result r = awaitKind(session, 'X', answer, deadline); !r.ok()) return r;
    if (isRegistered(answer)) return {};
    return refusal("the modem would not register " + session.path.call + " (another program has that call on it)");
}

// Disconnects the two calls and waits for the modem to say so.
Result disconnect(AgwSession& session, Clock::time_point deadline, bool heedStop = true)
{
    if (Result r = sendFrame(session, disconnectFrame(session.path.call, session.path.remote), deadline); !r.ok()) return r;
    AgwFrame answer;
    return awaitKind(session, 'd', answer, deadline, heedStop);
}

// The modem's report of a frame it transmitted for our link ('T', sent
// while monitoring is on).
bool isOurTransmission(const AgwSession& session, const AgwFrame& frame)
{
    return frame.kind == 'T' && sameStation(frame.callFrom, session.path.call) && sameStation(frame.callTo, session.path.remote);
}

// Asks for the connection and waits for the answer; `fresh` tells whether
// the modem transmitted on the way (a new link) or answered at once (a
// link that was up already).
Result requestConnect(AgwSession& session, Clock::time_point deadline, bool& fresh)
{
    const AgwFrame request = connectFrame(session.path.call, session.path.remote, session.path.digipeaters);
    if (Result r = sendFrame(session, request, deadline); !r.ok()) return r;
    session.linkMayBeUp = true;
    fresh = false;
    for (;;) {
        AgwFrame answer;
        if (Result r = nextFrame(session, answer, deadline); !r.ok()) return r;
        if (isOurTransmission(session, answer)) fresh = true;
        if (answersUs(session, 'C', answer)) return {};
        if (answersUs(session, 'd', answer))
            return refusal(isRetryOut(answer) ? "the station did not answer" : "the station refused the connect");
    }
}

// A link an earlier client left up is not used: the board may be in the
// middle of a message on it. It is disconnected and connected anew.
Result connect(AgwSession& session, Clock::time_point deadline)
{
    bool fresh = false;
    if (Result r = requestConnect(session, deadline, fresh); !r.ok()) return r;
    if (!fresh) {
        if (Result r = disconnect(session, deadline); !r.ok()) return r;
        if (Result r = requestConnect(session, deadline, fresh); !r.ok()) return r;
    }
    session.connected = true;
    return {};
}

// Takes the frames that come until `until`; false once the station has
// disconnected. Nobody waits for their data any more.
bool passOver(AgwSession& session, Clock::time_point until)
{
    AgwFrame frame;
    while (nextFrame(session, frame, until).ok())
        if (!session.linkMayBeUp) return false;
    return session.linkMayBeUp;
}

// Waits until the modem holds nothing more for the station, or `deadline`.
void awaitQueueEmpty(AgwSession& session, Clock::time_point deadline)
{
    while (!stopped(session) && msLeft(deadline) > 0) {
        if (!sendFrame(session, outstandingFramesQuery(session.path.call, session.path.remote), deadline).ok()) return;
        AgwFrame answer;
        if (!awaitKind(session, 'Y', answer, deadline).ok() || answer.kind == 'd') return;
        const std::optional<std::uint32_t> count = outstandingCount(answer);
        if (!count || *count == 0) return;
        if (!passOver(session, std::min(deadline, deadlineIn(queuePollMs)))) return;
    }
}

}  // namespace

Result openAgwSession(AgwSession& session, int fd, const AgwPath& path, int timeoutMs, const volatile std::sig_atomic_t* stop)
{
    session.fd = fd;
    session.path = path;
    session.stop = stop;
    session.closeWaitMs = timeoutMs;
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    if (Result r = registerCall(session, deadline); !r.ok()) return r;
    // Monitoring on: the modem reports what it transmits, which tells a
    // new link from one left up.
    if (Result r = sendFrame(session, monitorToggleFrame(), deadline); !r.ok()) return r;
    return connect(session, deadline);
}

Result sendAgwData(AgwSession& session, std::string_view bytes, int timeoutMs)
{
    if (!session.connected) return Result{0, ResultKind::closed};
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    for (std::size_t at = 0; at < bytes.size(); at += agwMaxSendBytes) {
        const AgwFrame frame = dataFrame(session.path.call, session.path.remote, bytes.substr(at, agwMaxSendBytes));
        if (Result r = sendFrame(session, frame, deadline); !r.ok()) return r;
    }
    return {};
}

Result receiveAgwData(AgwSession& session, std::string& into, int timeoutMs)
{
    if (session.remoteGone) return Result{0, ResultKind::closed};
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    bool took = false;
    for (;;) {
        // Once data is in, only the frames already received are taken, so
        // a modem that never stops talking cannot keep this call going.
        if (took && parseAgwFrame(session.inbound).result == AgwParse::needMore) return {};
        AgwFrame frame;
        if (Result r = nextFrame(session, frame, deadline); !r.ok()) return r;
        if (!isOurLink(session, frame)) continue;
        if (frame.kind == 'D') {
            into += frame.data;
            took = true;
        } else if (frame.kind == 'd') {
            session.connected = false;
            session.remoteGone = true;
            return took ? Result{} : Result{0, ResultKind::closed};
        }
    }
}

void closeAgwSession(AgwSession& session)
{
    if (session.fd < 0) return;
    if (session.connected) awaitQueueEmpty(session, deadlineIn(session.closeWaitMs));
    // Also a connect still under way is called off: no link is left up.
    // The disconnect is a wait of its own, within the time limit too.
    if (session.linkMayBeUp)
        (void)disconnect(session, deadlineIn(std::min(disconnectWaitMs, session.closeWaitMs)), false);
    close(session.fd);
    session.fd = -1;
    session.connected = false;
    session.linkMayBeUp = false;
    session.inbound.clear();
}
