// The board dialogue: the words that identify each kind of answer, and the
// table of what each answer means in each phase.
#include "send/board_dialogue.h"

#include "check/text_rules.h"

namespace {

std::string lowered(std::string_view text)
{
    std::string low(text);
    for (char& ch : low)
        if (isUpper(ch)) ch = static_cast<char>(ch - 'A' + 'a');
    return low;
}

BoardLine kindOnly(BoardLineKind kind)
{
    BoardLine line;
    line.kind = kind;
    return line;
}

bool has(const std::string& low, std::string_view word) { return low.find(word) != std::string::npos; }

bool endsAsQuestion(std::string_view trimmedLine)
{
    return !trimmedLine.empty() && (trimmedLine.back() == ':' || trimmedLine.back() == '?');
}

// "Message # 102 is sent": the number after "#", or 0.
int messageNumberIn(const std::string& low)
{
    std::size_t at = low.find("message #");
    if (at == std::string::npos) at = low.find("msg #");
    if (at == std::string::npos) return 0;
    at = low.find('#', at) + 1;
    while (at < low.size() && low[at] == ' ') ++at;
    int number = 0;
    std::size_t digits = 0;
    for (; at < low.size() && isDigit(low[at]) && digits < 9; ++at, ++digits) number = number * 10 + (low[at] - '0');
    return number;
}

// The word after "Bid:" in `line`, or empty.
std::string_view bidIn(std::string_view line, const std::string& low)
{
    const std::size_t at = low.find("bid:");
    if (at == std::string::npos) return {};
    std::size_t first = at + 4;
    while (first < line.size() && line[first] == ' ') ++first;
    std::size_t last = first;
    while (last < line.size() && line[last] != ' ') ++last;
    return line.substr(first, last - first);
}

BoardLine confirmationIn(std::string_view line, const std::string& low)
{
    BoardLine confirmed = kindOnly(BoardLineKind::confirmation);
    confirmed.messageNumber = messageNumberIn(low);
    confirmed.bid = bidIn(line, low);
    const bool numbered = confirmed.messageNumber > 0 && has(low, "sent");
    if (numbered || !confirmed.bid.empty()) return confirmed;
    return kindOnly(BoardLineKind::other);
}

// Only plain refusals of the login count: a banner may well use the words
// "invalid" or "refused" about something else.
bool isLoginRejection(const std::string& low)
{
    constexpr std::string_view refusals[] = {
        "invalid call", "invalid password", "bad password", "wrong password", "incorrect password",
        "password incorrect", "access denied", "not authorized", "not authorised", "login refused",
        "login failed", "not allowed to connect",
    };
    for (const std::string_view refusal : refusals)
        if (has(low, refusal)) return true;
    return false;
}

}  // namespace

BoardLine classifyBoardLine(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty()) return kindOnly(BoardLineKind::blank);
    const std::string low = lowered(text);
    if (text.starts_with("***")) return kindOnly(BoardLineKind::error);
    if (BoardLine confirmed = confirmationIn(text, low); confirmed.kind == BoardLineKind::confirmation)
        return confirmed;
    if (has(low, "cancel")) return kindOnly(BoardLineKind::cancelled);
    if (has(low, "no forwarding route") || has(low, "no route")) return kindOnly(BoardLineKind::noRoute);
    if (text.back() == '>') return kindOnly(BoardLineKind::prompt);
    if (has(low, "title")) return kindOnly(BoardLineKind::titleQuestion);
    if (has(low, "text") && (has(low, "enter") || has(low, "/ex"))) return kindOnly(BoardLineKind::textQuestion);
    if ((has(low, "password") || has(low, "passwd")) && endsAsQuestion(text))
        return kindOnly(BoardLineKind::passwordQuestion);
    if ((has(low, "callsign") || has(low, "call sign") || has(low, "login")) && endsAsQuestion(text))
        return kindOnly(BoardLineKind::callQuestion);
    if (isLoginRejection(low)) return kindOnly(BoardLineKind::loginRejected);
    return kindOnly(BoardLineKind::other);
}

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

DialogueStep answerInLogin(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::callQuestion: return moveTo(state, DialoguePhase::loggingIn, DialogueAction::sendCall);
    case BoardLineKind::prompt: return moveTo(state, DialoguePhase::ready, DialogueAction::atPrompt);
    default: return stay(state);  // the banner before the question
    }
}

DialogueStep answerInLoggingIn(const DialogueState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::passwordQuestion: {
        if (state.passwordSent) return {state, DialogueAction::loginRefused};
        DialogueStep step = moveTo(state, DialoguePhase::loggingIn, DialogueAction::sendPassword);
        step.next.passwordSent = true;
        return step;
    }
    case BoardLineKind::callQuestion:
    case BoardLineKind::loginRejected: return {state, DialogueAction::loginRefused};
    case BoardLineKind::prompt: return moveTo(state, DialoguePhase::ready, DialogueAction::atPrompt);
    default: return stay(state);  // the greeting
    }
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
    case DialoguePhase::login:
        return kind == BoardLineKind::callQuestion || kind == BoardLineKind::prompt;
    case DialoguePhase::loggingIn:
        return kind == BoardLineKind::passwordQuestion || kind == BoardLineKind::prompt;
    case DialoguePhase::sendLineSent: return kind == BoardLineKind::titleQuestion;
    case DialoguePhase::subjectSent: return kind == BoardLineKind::textQuestion;
    case DialoguePhase::afterRecord: return kind == BoardLineKind::prompt;
    default: return false;
    }
}

// A line with no line end yet may be cut anywhere ("Enter the title for"):
// it counts only once it ends as a question or a prompt does.
bool looksFinished(std::string_view partialLine)
{
    const std::string_view text = trimmed(partialLine);
    return endsAsQuestion(text) || (!text.empty() && text.back() == '>');
}

}  // namespace

DialogueStep answerBoardLine(const DialogueState& state, std::string_view line, bool complete)
{
    const BoardLine answer = classifyBoardLine(line);
    if (!complete && (!looksFinished(line) || !isAwaited(state.phase, answer.kind)))
        return {state, DialogueAction::wait, 0, false};
    switch (state.phase) {
    case DialoguePhase::login: return answerInLogin(state, answer);
    case DialoguePhase::loggingIn: return answerInLoggingIn(state, answer);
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
