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

// The record's text as the board counts it in its confirmation, or -1.
long expectedSize(const Session& session, const OutgoingRecord& record)
{
    const std::size_t lineEnd = dialectOf(session.board).sizeLineEndBytes;
    return lineEnd == 0 ? -1 : static_cast<long>(countedSize(record.body, lineEnd));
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
    case DialogueAction::queued: return RecordState::queued;
    case DialogueAction::storedAltered: return RecordState::storedAltered;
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
    case SessionEnd::sizeRuleWrong: return "the sizes do not fit this board";
    }
    return {};
}

namespace {

// Drives one record to its end; the link result tells whether the session
// can go on. `turn` names it in the steps: "message 2 of 5".
Result sendRecord(Session& session, const OutgoingRecord& record, RecordOutcome& outcome, const std::string& turn)
{
    session.state = startRecord(session.state, record.bid, record.zip, expectedSize(session, record));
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
        } else if (step.action == DialogueAction::sendQueryAnswer) {
            result = sendBoardBytes(session.board, dialectOf(session.board.board).sendQueryAnswer);
        } else {
            outcome.state = stateOf(step.action);
            outcome.boardNumber = step.messageNumber;
            outcome.sentSize = session.state.expectedSize;
            outcome.storedSize = step.confirmedSize;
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
            if (Result r = sendBoardLine(session.board, dialectOf(session.board).abortText); !r.ok()) return r;
        if (step.action == DialogueAction::dropLink)
            return refusal("the board asks for the text of a message it refused and has no way to abandon one: "
                           "the link was dropped, so that nothing more is stored");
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

// Kills the board's copy of a record it stored altered: its own message,
// by the number it confirmed. True once the board confirms the kill.
Result killAlteredCopy(Session& session, int number, bool& killed)
{
    const BoardDialect& dialect = dialectOf(session.board);
    killed = false;
    if (number <= 0 || dialect.killedStart.empty()) return {};
    const std::string confirmation = std::string(dialect.killedStart) + std::to_string(number) + std::string(dialect.killedEnd);
    if (Result r = sendBoardLine(session.board, "K " + std::to_string(number)); !r.ok()) return r;
    return awaitBoardAnswer(session.board, [&](std::string_view line, bool complete) {
        if (!complete) return LineUse::notYet;
        if (trimmed(line) == confirmation) killed = true;
        return classifyBoardLine(line, session.board.board).kind == BoardLineKind::prompt ? LineUse::answered : LineUse::taken;
    });
}

// Two records in a row stored altered and none stored right: the way
// the size is counted does not fit this board, not the link.
bool sizeRuleFails(const std::vector<RecordOutcome>& outcomes, std::size_t upTo)
{
    std::size_t altered = 0;
    for (std::size_t i = 0; i <= upTo; ++i) {
        if (outcomes[i].state == RecordState::delivered) return false;
        if (outcomes[i].state == RecordState::storedAltered) ++altered;
    }
    return altered >= 2;
}

// LinBPQ confirms a message it then holds for its sysop (its default for
// a new user's mail) and lets no one else list it, not even its sender.
// One listing of the station's own messages after the last one tells: a
// message confirmed but not listed live is held.
Result markHeld(Session& session, std::vector<RecordOutcome>& outcomes)
{
    const bool any = std::any_of(outcomes.begin(), outcomes.end(),
                                 [](const RecordOutcome& o) { return o.state == RecordState::delivered; });
    if (session.board.board != BoardKind::bpq || !any) return {};
    if (Result r = sendBoardLine(session.board, "L< " + session.board.settings.call); !r.ok()) return r;
    std::vector<int> live;
    const Result r = awaitBoardAnswer(session.board, [&](std::string_view line, bool complete) {
        if (!complete) return LineUse::notYet;
        // "2      03-Jan TN     133 45000  @NTSOH  N0CALL ...": the number, and the status at 15.
        const std::optional<int> number = parseSmallNumber(trimmed(line.substr(0, std::min<std::size_t>(6, line.size()))));
        if (number && line.size() > 15 && line[14] == 'T' && line[15] != 'H') live.push_back(*number);
        return classifyBoardLine(line, BoardKind::bpq).kind == BoardLineKind::prompt ? LineUse::answered : LineUse::taken;
    });
    if (!r.ok()) return r;
    for (RecordOutcome& outcome : outcomes)
        if (outcome.state == RecordState::delivered &&
            std::find(live.begin(), live.end(), outcome.boardNumber) == live.end())
            outcome.state = RecordState::held;
    return {};
}

SessionReport sendAll(Session& session, const std::vector<OutgoingRecord>& records,
                      const SessionSettings& settings, std::vector<RecordOutcome>& outcomes)
{
    const std::size_t turns = static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const OutgoingRecord& r) { return !r.heldBack; }));
    std::size_t turn = 0;
    // On LinBPQ a confirmed message may turn out held: its line waits for
    // the listing that tells (the caller prints what was not told).
    const bool defer = session.board.board == BoardKind::bpq;
    const auto notify = [&](std::size_t i) {
        if (settings.onOutcome && !defer) settings.onOutcome(records[i], outcomes[i]);
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].heldBack) {
            notify(i);
            continue;
        }
        const std::string name = "message " + std::to_string(++turn) + " of " + std::to_string(turns);
        Result result = sendRecord(session, records[i], outcomes[i], name);
        // Out of step, the board's next question cannot be told from a
        // stale one: the link is dropped with nothing more sent, and the
        // board discards a message it had not whole.
        if (outcomes[i].outOfStep) {
            notify(i);
            return finishWith(outcomes, i + 1, SessionReport{SessionEnd::outOfStep, {}});
        }
        if (result.ok()) result = awaitPrompt(session);
        const bool altered = outcomes[i].state == RecordState::storedAltered;
        if (altered && sizeRuleFails(outcomes, i)) {
            notify(i);
            logOff(session.board);
            return finishWith(outcomes, i + 1, SessionReport{SessionEnd::sizeRuleWrong, {}});
        }
        if (altered && result.ok()) result = killAlteredCopy(session, outcomes[i].boardNumber, outcomes[i].killed);
        notify(i);
        if (!result.ok()) return finishWith(outcomes, i + 1, reportOf(result));
    }
    if (Result r = markHeld(session, outcomes); !r.ok()) return reportOf(r);
    if (defer && settings.onOutcome)
        for (std::size_t i = 0; i < records.size(); ++i) settings.onOutcome(records[i], outcomes[i]);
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
        session.state.board = session.board.board;
        noteStep(session.board, "logged in");
        report = sendAll(session, records, settings, outcomes);
    }
    closeLink(link);
    return report;
}
