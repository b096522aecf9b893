// The record dialogue: the table of what each answer means in each phase.
#include "send/board_dialogue.h"

#include "check/text_rules.h"

namespace {

DialogueStep stay(const DialogueState& state) { return {state, DialogueAction::wait}; }

DialogueStep moveTo(const DialogueState& state, DialoguePhase phase, DialogueAction action, int number = 0)
{
    DialogueState next = state;
    next.phase = phase;
    return {next, action, number};
}

// The record stops here: after an answer on which the board shows its
// prompt (an error, a cancel) the dialogue waits for that prompt; on the
// prompt itself it is ready at once.
DialogueStep stopRecord(const DialogueState& state, const BoardLine& answer, DialogueAction action)
{
    const DialoguePhase phase = answer.kind == BoardLineKind::prompt ? DialoguePhase::ready : DialoguePhase::afterRecord;
    return moveTo(state, phase, action);
}

DialogueStep answerToSendLine(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::blank: return stay(state);
    case BoardLineKind::noRoute: {
        DialogueStep step = stay(state);
        step.next.noRoute = true;
        return step;
    }
    case BoardLineKind::titleQuestion: return moveTo(state, DialoguePhase::subjectSent, DialogueAction::sendSubject);
    // The board cancels a send line whose id it already holds, before the title.
    case BoardLineKind::cancelled: return stopRecord(state, answer, DialogueAction::alreadyHeld);
    default: return stopRecord(state, answer, DialogueAction::refused);
    }
}

DialogueStep answerToSubject(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::blank: return stay(state);
    case BoardLineKind::textQuestion: return moveTo(state, DialoguePhase::bodySent, DialogueAction::sendBody);
    default: return stopRecord(state, answer, DialogueAction::refused);
    }
}

bool sameBid(std::string_view a, std::string_view b) { return !a.empty() && equalsIgnoringCase(a, b); }

DialogueStep answerToBody(const DialogueState& state, const BoardLine& answer)
{
    if (answer.kind == BoardLineKind::blank) return stay(state);
    if (answer.kind == BoardLineKind::confirmation) {
        // A numbered confirmation is the board's own; one with only an id
        // (no route for the zip) counts when the id is this record's.
        const bool ours = answer.messageNumber > 0 || sameBid(answer.bid, state.bid);
        if (ours) return moveTo(state, DialoguePhase::afterRecord, DialogueAction::delivered, answer.messageNumber);
    }
    return stopRecord(state, answer, DialogueAction::unconfirmed);
}

DialogueStep answerAfterRecord(const DialogueState& state, const BoardLine& answer)
{
    if (answer.kind == BoardLineKind::prompt) return moveTo(state, DialoguePhase::ready, DialogueAction::atPrompt);
    return stay(state);
}

// What a phase waits for, so that a partial line can move it on.
bool isAwaited(DialoguePhase phase, BoardLineKind kind)
{
    switch (phase) {
    case DialoguePhase::sendLineSent: return kind == BoardLineKind::titleQuestion;
    case DialoguePhase::subjectSent: return kind == BoardLineKind::textQuestion;
    case DialoguePhase::afterRecord: return kind == BoardLineKind::prompt;
    default: return false;
    }
}

}  // namespace

DialogueStep answerBoardLine(const DialogueState& state, std::string_view line, bool complete)
{
    const BoardLine answer = classifyBoardLine(line);
    if (!complete && (!endsAsQuestionOrPrompt(line) || !isAwaited(state.phase, answer.kind)))
        return {state, DialogueAction::wait, 0, false};
    switch (state.phase) {
    case DialoguePhase::sendLineSent: return answerToSendLine(state, answer);
    case DialoguePhase::subjectSent: return answerToSubject(state, answer);
    case DialoguePhase::bodySent: return answerToBody(state, answer);
    case DialoguePhase::afterRecord: return answerAfterRecord(state, answer);
    case DialoguePhase::ready:
    case DialoguePhase::loggingOff: return stay(state);
    }
    return stay(state);
}

DialogueState startRecord(const DialogueState& state, std::string_view bid)
{
    DialogueState next = state;
    next.phase = DialoguePhase::sendLineSent;
    next.noRoute = false;
    next.bid = std::string(bid);
    return next;
}

DialogueState startLogOff(const DialogueState& state)
{
    DialogueState next = state;
    next.phase = DialoguePhase::loggingOff;
    return next;
}
