// The send session: each record's dialogue driven over the board session.
#include "send/send_session.h"

#include <algorithm>

#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"
#include "send/board_dialogue.h"

namespace {

struct Session {
    BoardSession board;
    DialogueState state;
};

// Feeds the board's lines to the dialogue until it asks for something.
Result awaitAction(Session& session, DialogueStep& step)
{
    return awaitBoardAnswer(session.board, [&](std::string_view line, bool complete) {
        step = answerBoardLine(session.state, line, complete);
        if (!step.usedLine) return LineUse::notYet;
        session.state = step.next;
        return step.action == DialogueAction::wait ? LineUse::taken : LineUse::answered;
    });
}

Result sendBody(Session& session, const OutgoingRecord& record)
{
    for (const std::string_view line : record.body)
        if (Result r = sendBoardLine(session.board, line); !r.ok()) return r;
    return sendBoardLine(session.board, record.endLine);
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

}  // namespace

std::string sessionEndReason(SessionEnd end)
{
    switch (end) {
    case SessionEnd::loggedOff: return {};
    case SessionEnd::loginRefused: return "login refused";
    case SessionEnd::passwordMissing: return "no password";
    case SessionEnd::linkLost: return "link lost";
    case SessionEnd::timedOut: return "timed out";
    case SessionEnd::interrupted: return "interrupted";
    case SessionEnd::failed: return "link failed";
    case SessionEnd::flooded: return "the board sent too much";
    case SessionEnd::outOfStep: return "the board is out of step";
    }
    return {};
}

namespace {

// Drives one record to its end; the link result tells whether the session
// can go on. `turn` names it in the steps: "message 2 of 5".
Result sendRecord(Session& session, const OutgoingRecord& record, RecordOutcome& outcome, const std::string& turn)
{
    session.state = startRecord(session.state, record.bid, record.zip);
    noteStep(session.board, turn + ": sending");
    Result result = sendBoardLine(session.board, record.sendLine);
    while (result.ok()) {
        DialogueStep step;
        result = awaitAction(session, step);
        if (!result.ok()) break;
        if (step.action == DialogueAction::sendSubject) {
            result = sendBoardLine(session.board, record.subject);
        } else if (step.action == DialogueAction::sendBody) {
            result = sendBody(session, record);
            noteStep(session.board, turn + ": sent, waiting for the board");
        } else {
            outcome.state = stateOf(step.action);
            outcome.boardNumber = step.messageNumber;
            outcome.noRoute = session.state.noRoute;
            outcome.outOfStep = step.outOfStep;
            outcome.answer = shownText(trimmed(session.board.lastLine), session.board.settings.password);
            return {};
        }
    }
    outcome.state = cutOffState(session);
    outcome.noRoute = session.state.noRoute;
    outcome.answer = sessionEndReason(reportOf(result).end);
    return result;
}

// After a record's end the board shows its prompt; nothing is sent before
// but the lines that abort a question it still asks.
Result awaitPrompt(Session& session)
{
    if (session.state.abortPending) {
        session.state.abortPending = false;
        session.state.abortSent = true;
        if (Result r = sendBoardLine(session.board, ""); !r.ok()) return r;
    }
    while (session.state.phase != DialoguePhase::ready) {
        DialogueStep step;
        if (Result r = awaitAction(session, step); !r.ok()) return r;
        if (step.action == DialogueAction::sendAbortLine)
            if (Result r = sendBoardLine(session.board, ""); !r.ok()) return r;
        if (step.action == DialogueAction::sendAbortText)
            if (Result r = sendBoardLine(session.board, messageCancelLine); !r.ok()) return r;
    }
    return {};
}

// The records after `from` that had no turn: not sent, for the reason the
// session ended.
SessionReport finishWith(std::vector<RecordOutcome>& outcomes, std::size_t from, SessionReport report)
{
    for (std::size_t i = from; i < outcomes.size(); ++i)
        if (outcomes[i].state == RecordState::notSent) outcomes[i].answer = sessionEndReason(report.end);
    return report;
}

SessionReport sendAll(Session& session, const std::vector<OutgoingRecord>& records,
                      const SessionSettings& settings, std::vector<RecordOutcome>& outcomes)
{
    const std::size_t turns = static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const OutgoingRecord& r) { return !r.heldBack; }));
    std::size_t turn = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].heldBack) {
            if (settings.onOutcome) settings.onOutcome(records[i], outcomes[i]);
            continue;
        }
        const std::string name = "message " + std::to_string(++turn) + " of " + std::to_string(turns);
        Result result = sendRecord(session, records[i], outcomes[i], name);
        if (settings.onOutcome) settings.onOutcome(records[i], outcomes[i]);
        // Out of step, the board's next question cannot be told from a
        // stale one: the link is dropped with nothing more sent, and the
        // board discards a message it had not whole.
        if (outcomes[i].outOfStep) return finishWith(outcomes, i + 1, SessionReport{SessionEnd::outOfStep, {}});
        if (result.ok()) result = awaitPrompt(session);
        if (!result.ok()) return finishWith(outcomes, i + 1, reportOf(result));
    }
    session.state = startLogOff(session.state);
    logOff(session.board);
    return {};
}

}  // namespace

SessionReport runBoardSession(BoardLink& link, const std::vector<OutgoingRecord>& records,
                              const SessionSettings& settings, std::vector<RecordOutcome>& outcomes)
{
    outcomes.assign(records.size(), RecordOutcome{});
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].heldBack) outcomes[i].state = RecordState::heldBack;
    Session session{BoardSession{link, settings.board, false, {}, {}}, DialogueState{}};
    SessionReport report;
    if (std::optional<SessionReport> refused = logIn(session.board)) {
        report = finishWith(outcomes, 0, *refused);
    } else {
        noteStep(session.board, "logged in");
        report = sendAll(session, records, settings, outcomes);
    }
    closeLink(link);
    return report;
}
