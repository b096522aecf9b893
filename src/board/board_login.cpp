// The login table: what each answer means before and after the call sign.
#include "board/board_login.h"

#include "board/board_lines.h"

namespace {

LoginStep moveTo(const LoginState& state, LoginPhase phase, LoginAction action)
{
    LoginState next = state;
    next.phase = phase;
    return {next, action};
}

LoginStep answerInLogin(const LoginState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::callQuestion: return moveTo(state, LoginPhase::loggingIn, LoginAction::sendCall);
    case BoardLineKind::prompt: return moveTo(state, LoginPhase::ready, LoginAction::atPrompt);
    default: return {state, LoginAction::wait};  // the banner before the question
    }
}

LoginStep answerInLoggingIn(const LoginState& state, const BoardLine& answer)
{
    switch (answer.kind) {
    case BoardLineKind::passwordQuestion: {
        if (state.passwordSent) return {state, LoginAction::loginRefused};
        LoginStep step = moveTo(state, LoginPhase::loggingIn, LoginAction::sendPassword);
        step.next.passwordSent = true;
        return step;
    }
    case BoardLineKind::callQuestion:
    case BoardLineKind::loginRejected: return {state, LoginAction::loginRefused};
    case BoardLineKind::nameQuestion: {
        LoginStep step{state, LoginAction::wait};
        step.next.nameAsked = true;
        return step;
    }
    case BoardLineKind::prompt: {
        // The name question's own '>' is not the command prompt.
        if (state.nameAsked) {
            LoginStep step{state, LoginAction::sendName};
            step.next.nameAsked = false;
            return step;
        }
        return moveTo(state, LoginPhase::ready, LoginAction::atPrompt);
    }
    default: return {state, LoginAction::wait};  // the greeting
    }
}

bool isAwaited(LoginPhase phase, BoardLineKind kind)
{
    switch (phase) {
    case LoginPhase::login: return kind == BoardLineKind::callQuestion || kind == BoardLineKind::prompt;
    case LoginPhase::loggingIn: return kind == BoardLineKind::passwordQuestion || kind == BoardLineKind::prompt;
    case LoginPhase::ready: return false;
    }
    return false;
}

}  // namespace

LoginStep answerLoginLine(const LoginState& state, std::string_view line, bool complete)
{
    const BoardLine answer = classifyBoardLine(line);
    if (!complete && (!endsAsQuestionOrPrompt(line) || !isAwaited(state.phase, answer.kind)))
        return {state, LoginAction::wait, false};
    switch (state.phase) {
    case LoginPhase::login: return answerInLogin(state, answer);
    case LoginPhase::loggingIn: return answerInLoggingIn(state, answer);
    case LoginPhase::ready: return {state, LoginAction::wait};
    }
    return {state, LoginAction::wait};
}
