// The record dialogue: the table of what each answer means in each phase.
#include "send/board_dialogue.h"

#include "radiogram/text_rules.h"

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
// prompt itself it is ready at once. An offer to abort is taken up.
DialogueStep stopRecord(const DialogueState& state, const BoardLine& answer, DialogueAction action)
{
    const DialoguePhase phase = answer.kind == BoardLineKind::prompt ? DialoguePhase::ready : DialoguePhase::afterRecord;
    DialogueStep step = moveTo(state, phase, action);
    step.next.abortPending = answer.kind == BoardLineKind::abortOffer;
    return step;
}

// A prompt or a confirmation while a question is awaited answers nothing
// that was sent: a repeat, or the board is ahead of or behind the sender.
DialogueStep outOfStep(const DialogueState& state, DialogueAction action)
{
    DialogueStep step = moveTo(state, DialoguePhase::afterRecord, action);
    step.outOfStep = true;
    return step;
}

bool isStray(BoardLineKind kind) { return kind == BoardLineKind::prompt || kind == BoardLineKind::confirmation; }

bool sameBid(std::string_view a, std::string_view b) { return !a.empty() && equalsIgnoringCase(a, b); }

// fbb names the addressee, JNOS the id; LinBPQ names neither, and its
// answer to this record's send line can only be about this record's id.
bool namesThisRecord(const DialogueState& state, const BoardLine& answer)
{
    if (!answer.bid.empty()) return sameBid(answer.bid, state.bid);
    return answer.zip.empty() || state.zip.empty() || equalsIgnoringCase(answer.zip, state.zip);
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
    // The board cancels a send line whose id it already holds, before the
    // title, in these words only.
    case BoardLineKind::duplicateId:
        return stopRecord(state, answer, namesThisRecord(state, answer) ? DialogueAction::alreadyHeld : DialogueAction::refused);
    default:
        if (isStray(answer.kind)) return outOfStep(state, DialogueAction::refused);
        return stopRecord(state, answer, DialogueAction::refused);
    }
}

DialogueStep answerToSubject(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::blank: return stay(state);
    case BoardLineKind::textQuestion: return moveTo(state, DialoguePhase::bodySent, DialogueAction::sendBody);
    default:
        if (isStray(answer.kind)) return outOfStep(state, DialogueAction::refused);
        return stopRecord(state, answer, DialogueAction::refused);
    }
}

DialogueStep answerToBody(const DialogueState& state, const BoardLine& answer)
{
    if (answer.kind == BoardLineKind::blank) return stay(state);
    if (answer.kind == BoardLineKind::sendQuery) {
        if (state.queryAnswered) return outOfStep(state, DialogueAction::unconfirmed);
        DialogueStep step = stay(state);
        step.action = DialogueAction::sendQueryAnswer;
        step.next.queryAnswered = true;
        return step;
    }
    if (answer.kind == BoardLineKind::queued) return moveTo(state, DialoguePhase::afterRecord, DialogueAction::queued);
    if (answer.kind == BoardLineKind::confirmation) {
        // A confirmation counts when the id it shows is this record's; one
        // without an id answers this record's end line, in order.
        const bool ours = answer.bid.empty() ? answer.messageNumber > 0 : sameBid(answer.bid, state.bid);
        if (!ours) return outOfStep(state, DialogueAction::unconfirmed);
        // A size other than the text sent: the board stored something else.
        const bool altered = state.expectedSize >= 0 && answer.size >= 0 && answer.size != state.expectedSize;
        DialogueStep step = moveTo(state, DialoguePhase::afterRecord,
                                   altered ? DialogueAction::storedAltered : DialogueAction::delivered, answer.messageNumber);
        step.confirmedSize = answer.size;
        return step;
    }
    // Words that are neither (an echo the link altered, a remark) wait for
    // the confirmation or the prompt; only those decide the record.
    if (answer.kind == BoardLineKind::other) return stay(state);
    return stopRecord(state, answer, DialogueAction::unconfirmed);
}

// After the record's end: the prompt. A question the board still asks (a
// refused record it went on with) is aborted the way its words say: an
// empty line, or an empty title; a question for the text gets the
// board's abort line, and where it has none only the link's end stops it.
DialogueStep answerAfterRecord(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::prompt: {
        DialogueStep step = moveTo(state, DialoguePhase::ready, DialogueAction::atPrompt);
        step.next.abortPending = false;
        return step;
    }
    case BoardLineKind::abortOffer:
    case BoardLineKind::titleQuestion: {
        if (state.abortSent) return stay(state);
        DialogueStep step = moveTo(state, DialoguePhase::afterRecord, DialogueAction::sendAbortLine);
        step.next.abortSent = true;
        step.next.abortPending = false;
        return step;
    }
    case BoardLineKind::textQuestion: {
        if (state.abortTextSent) return stay(state);
        if (dialectOf(state.board).abortText.empty()) return moveTo(state, DialoguePhase::afterRecord, DialogueAction::dropLink);
        DialogueStep step = moveTo(state, DialoguePhase::afterRecord, DialogueAction::sendAbortText);
        step.next.abortTextSent = true;
        return step;
    }
    default: return stay(state);
    }
}

// What a phase waits for, so that a partial line can move it on.
bool isAwaited(DialoguePhase phase, BoardLineKind kind)
{
    switch (phase) {
    case DialoguePhase::sendLineSent: return kind == BoardLineKind::titleQuestion;
    case DialoguePhase::subjectSent: return kind == BoardLineKind::textQuestion;
    case DialoguePhase::bodySent: return kind == BoardLineKind::sendQuery;
    case DialoguePhase::afterRecord:
        return kind == BoardLineKind::prompt || kind == BoardLineKind::titleQuestion || kind == BoardLineKind::textQuestion;
    default: return false;
    }
}

}  // namespace

DialogueStep answerBoardLine(const DialogueState& state, std::string_view line, bool complete)
{
    const BoardLine answer = classifyBoardLine(line, state.board);
    if (!complete && (!endsAsQuestionOrPrompt(line) || !isAwaited(state.phase, answer.kind)))
        return {state, DialogueAction::wait, 0, -1, false};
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

DialogueState startRecord(const DialogueState& state, std::string_view bid, std::string_view zip, long expectedSize)
{
    DialogueState next = state;
    next.phase = DialoguePhase::sendLineSent;
    next.noRoute = false;
    next.queryAnswered = false;
    next.expectedSize = expectedSize;
    next.abortPending = next.abortSent = next.abortTextSent = false;
    next.bid = std::string(bid);
    next.zip = std::string(zip);
    return next;
}

DialogueState startLogOff(const DialogueState& state)
{
    DialogueState next = state;
    next.phase = DialoguePhase::loggingOff;
    return next;
}
