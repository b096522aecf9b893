// The session driver: splits the board's bytes into lines, skips the
// board's echo of what was sent, feeds each line to the dialogue and sends
// what it asks for.
#include "send/send_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

#include "check/text_rules.h"
#include "send/board_dialogue.h"

namespace {

constexpr std::string_view maskedPassword = "********";
constexpr std::string_view logOffLine = "B";
constexpr int maxGoodbyeMs = 15000;
constexpr std::size_t maxLineBytes = 8192;

struct Session {
    BoardLink& link;
    const SessionSettings& settings;
    DialogueState state;
    bool afterCr = false;           // the last line ended in CR: a LF next belongs to it
    std::deque<std::string> echoes; // lines sent whose echo may come back
    std::string lastLine;           // the line the last action answered, as received
};

void showDialogue(const Session& session, char direction, std::string_view line)
{
    if (session.settings.dialogue == nullptr) return;
    std::fprintf(session.settings.dialogue, "%c %s\n", direction, shownText(line, session.settings.password).c_str());
    std::fflush(session.settings.dialogue);
}

// Takes the next whole line out of link.received (ended by CR, LF or
// CR LF); false when no line end has come yet.
bool takeLine(Session& session, std::string& line)
{
    std::string& received = session.link.received;
    if (received.empty()) return false;
    if (session.afterCr && received.front() == '\n') received.erase(0, 1);
    session.afterCr = false;
    const std::size_t end = received.find_first_of("\r\n");
    if (end == std::string::npos) {
        // A flood with no line end is cut into lines, not kept without bound.
        if (received.size() < maxLineBytes) return false;
        line.assign(received, 0, maxLineBytes);
        received.erase(0, maxLineBytes);
        return true;
    }
    line.assign(received, 0, end);
    session.afterCr = received[end] == '\r';
    received.erase(0, end + 1);
    return true;
}

// True for the board echoing the next line sent (perhaps in upper case or
// without its trailing blanks); a board that does not echo answers with
// something else, and the echoes expected are dropped.
bool isEcho(Session& session, const std::string& line)
{
    if (session.echoes.empty()) return false;
    if (equalsIgnoringCase(trimmedRight(line), trimmedRight(session.echoes.front()))) {
        session.echoes.pop_front();
        return true;
    }
    session.echoes.clear();
    return false;
}

LinkResult sendLine(Session& session, std::string_view line, bool secret = false)
{
    showDialogue(session, '>', secret ? maskedPassword : line);
    session.echoes.emplace_back(line);
    return sendLinkLine(session.link, line, session.settings.timeoutMs);
}

// Offers the board's partial last line (a question with no line end) to
// the dialogue; true when it acted. What comes after it on that line is
// then a line of its own, mostly empty.
bool answerPartialLine(Session& session, DialogueStep& step)
{
    const std::string& partial = session.link.received;
    if (partial.empty()) return false;
    const DialogueStep partialStep = answerBoardLine(session.state, partial, false);
    if (!partialStep.usedLine) return false;
    showDialogue(session, '<', partial);
    session.lastLine = partial;
    session.link.received.clear();
    session.state = partialStep.next;
    step = partialStep;
    return step.action != DialogueAction::wait;
}

int msUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Feeds the board's lines to the dialogue until it asks for something,
// within the time limit for one answer: a board that keeps talking
// without answering does not keep the sender waiting longer.
LinkResult awaitAction(Session& session, DialogueStep& step)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(session.settings.timeoutMs);
    for (;;) {
        std::string line;
        while (takeLine(session, line)) {
            showDialogue(session, '<', line);
            if (isEcho(session, line)) continue;
            step = answerBoardLine(session.state, line);
            session.state = step.next;
            session.lastLine = line;
            if (step.action != DialogueAction::wait) return {};
        }
        if (answerPartialLine(session, step)) return {};
        if (LinkResult r = receiveLink(session.link, msUntil(deadline), session.settings.stop); !r.ok()) return r;
    }
}

SessionEnd endOf(const LinkResult& result)
{
    switch (result.status) {
    case LinkStatus::timedOut: return SessionEnd::timedOut;
    case LinkStatus::closed: return SessionEnd::linkLost;
    case LinkStatus::interrupted: return SessionEnd::interrupted;
    default: return SessionEnd::failed;
    }
}

SessionReport reportOf(const LinkResult& result)
{
    SessionReport report{endOf(result), {}};
    if (result.status == LinkStatus::failed) report.detail = std::strerror(result.error);
    return report;
}

// Logs in: the call sign, the password when asked, up to the prompt.
std::optional<SessionReport> logIn(Session& session)
{
    for (;;) {
        DialogueStep step;
        if (LinkResult r = awaitAction(session, step); !r.ok()) {
            SessionReport report = reportOf(r);
            // A board that takes the call sign and hangs up refuses the login.
            if (report.end == SessionEnd::linkLost && session.state.phase == DialoguePhase::loggingIn)
                report = {SessionEnd::loginRefused, "the board closed the link"};
            else if (report.end == SessionEnd::linkLost)
                report.detail = "before the login";
            return report;
        }
        switch (step.action) {
        case DialogueAction::atPrompt: return std::nullopt;
        case DialogueAction::sendCall:
            if (LinkResult r = sendLine(session, session.settings.call); !r.ok()) return reportOf(r);
            break;
        case DialogueAction::sendPassword:
            if (!session.settings.password) return SessionReport{SessionEnd::passwordMissing, {}};
            if (LinkResult r = sendLine(session, *session.settings.password, true); !r.ok()) return reportOf(r);
            break;
        default:
            return SessionReport{SessionEnd::loginRefused, shownText(session.lastLine, session.settings.password)};
        }
    }
}

LinkResult sendBody(Session& session, const OutgoingRecord& record)
{
    for (const std::string_view line : record.body)
        if (LinkResult r = sendLine(session, line); !r.ok()) return r;
    return sendLine(session, record.endLine);
}

RecordState stateOf(DialogueAction action)
{
    switch (action) {
    case DialogueAction::delivered: return RecordState::delivered;
    case DialogueAction::alreadyHeld: return RecordState::alreadyHeld;
    case DialogueAction::refused: return RecordState::refused;
    default: return RecordState::unconfirmed;
    }
}

// What a record becomes when the link fails while it is under way.
RecordState cutOffState(const Session& session)
{
    return session.state.phase == DialoguePhase::bodySent ? RecordState::unconfirmed : RecordState::notSent;
}

// Drives one record to its end; the link result tells whether the session
// can go on.
LinkResult sendRecord(Session& session, const OutgoingRecord& record, RecordOutcome& outcome)
{
    session.state = startRecord(session.state, record.bid);
    LinkResult result = sendLine(session, record.sendLine);
    while (result.ok()) {
        DialogueStep step;
        result = awaitAction(session, step);
        if (!result.ok()) break;
        if (step.action == DialogueAction::sendSubject) {
            result = sendLine(session, record.subject);
        } else if (step.action == DialogueAction::sendBody) {
            result = sendBody(session, record);
        } else {
            outcome.state = stateOf(step.action);
            outcome.boardNumber = step.messageNumber;
            outcome.noRoute = session.state.noRoute;
            outcome.answer = shownText(trimmed(session.lastLine), session.settings.password);
            return {};
        }
    }
    outcome.state = cutOffState(session);
    outcome.noRoute = session.state.noRoute;
    return result;
}

// After a record's end the board shows its prompt; nothing is sent before.
LinkResult awaitPrompt(Session& session)
{
    while (session.state.phase != DialoguePhase::ready) {
        DialogueStep step;
        if (LinkResult r = awaitAction(session, step); !r.ok()) return r;
    }
    return {};
}

void logOff(Session& session)
{
    session.state = startLogOff(session.state);
    if (!sendLine(session, logOffLine).ok()) return;
    // The board says goodbye and closes the link; what it says is only
    // shown, and nothing depends on it, so the wait for it is short, also
    // when the board goes on talking.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(session.settings.timeoutMs, maxGoodbyeMs));
    for (;;) {
        std::string line;
        while (takeLine(session, line)) showDialogue(session, '<', line);
        if (!receiveLink(session.link, msUntil(deadline), session.settings.stop).ok()) return;
    }
}

SessionReport sendAll(Session& session, const std::vector<OutgoingRecord>& records, std::vector<RecordOutcome>& outcomes)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].heldBack) continue;
        LinkResult result = sendRecord(session, records[i], outcomes[i]);
        if (session.settings.onOutcome) session.settings.onOutcome(records[i], outcomes[i]);
        if (result.ok()) result = awaitPrompt(session);
        if (!result.ok()) return reportOf(result);
    }
    logOff(session);
    return {};
}

}  // namespace

std::string shownText(std::string_view text, const std::optional<std::string>& password)
{
    if (!password || password->empty()) return printable(text);
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        if (startsWithIgnoringCase(text.substr(at), *password)) {
            shown += maskedPassword;
            at += password->size();
        } else {
            shown += text[at++];
        }
    }
    return printable(shown);
}

SessionReport runBoardSession(BoardLink& link, const std::vector<OutgoingRecord>& records,
                              const SessionSettings& settings, std::vector<RecordOutcome>& outcomes)
{
    outcomes.assign(records.size(), RecordOutcome{});
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].heldBack) outcomes[i].state = RecordState::heldBack;
    Session session{link, settings, DialogueState{}, false, {}, {}};
    SessionReport report;
    if (std::optional<SessionReport> refused = logIn(session))
        report = *refused;
    else
        report = sendAll(session, records, outcomes);
    closeLink(link);
    return report;
}
