// The login on a board, as a pure function of its answers: given where
// the login stands and the latest line the board sent, it says what to
// send next (the call sign, the password, a new user's name), to wait,
// that the board is at its prompt, or that it refused the login. The
// questions are known by the words boards share ("Callsign :", "user:",
// "login:", "Password:"), since a board names its kind only once the
// login is through.
#pragma once

#include <string_view>

enum class LoginPhase {
    login,      // connected, nothing sent yet
    loggingIn,  // the call sign (and maybe the password) sent
    ready,      // at the command prompt
};

struct LoginState {
    LoginPhase phase = LoginPhase::login;
    bool passwordSent = false;
    bool nameAsked = false;  // a new user's name question came: its '>' asks for the name
};

enum class LoginAction {
    wait,          // nothing to send: read the board's next line
    sendCall,
    sendPassword,
    sendName,      // the name a new user is asked for: the call sign
    atPrompt,      // logged in, at the board's prompt
    loginRefused,
};

struct LoginStep {
    LoginState next;
    LoginAction action = LoginAction::wait;
    bool usedLine = true;   // false: a partial line was not acted on; offer it again once whole
};

// The next step after the board sent `line`; `complete` as for the record
// dialogue: a partial line counts only when it is a question or prompt
// the login waits for.
[[nodiscard]] LoginStep answerLoginLine(const LoginState& state, std::string_view line, bool complete = true);
