// The basics of a session with a board, shared by every command that logs
// in: the board's bytes split into lines, the echo of what was sent
// skipped, the dialogue shown (the password masked) with --verbose, a
// bounded wait for the answer a dialogue expects, the login and the
// log-off.
#pragma once

#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/board_link.h"

struct BoardSettings {
    std::string call;
    std::optional<std::string> password;
    int timeoutMs = 120000;                         // the longest wait for one answer of the board
    std::FILE* dialogue = nullptr;                  // --verbose: every line both ways
    const volatile std::sig_atomic_t* stop = nullptr;
};

struct BoardSession {
    BoardLink& link;
    const BoardSettings& settings;
    bool afterCr = false;            // the last line ended in CR: a LF next belongs to it
    std::deque<std::string> echoes;  // lines sent whose echo may come back
    std::string lastLine;            // the line the last answer came on, as received
};

enum class SessionEnd {
    loggedOff,
    loginRefused,
    passwordMissing,   // the board asks for a password and none was given
    linkLost,
    timedOut,
    interrupted,
    failed,            // a system call failed on the link
};

struct SessionReport {
    SessionEnd end = SessionEnd::loggedOff;
    std::string detail;   // printable: what the board said, or the system's error
};

[[nodiscard]] SessionReport reportOf(const LinkResult& result);

// Sends `line` to the board, shows it (as ******** when `secret`) and
// expects its echo.
LinkResult sendBoardLine(BoardSession& session, std::string_view line, bool secret = false);

// What a dialogue made of one line it was offered.
enum class LineUse {
    notYet,    // a partial line it cannot act on yet: offer it again once longer
    taken,     // read; wait for the next line
    answered,  // the line it waited for: the wait ends
};
using LineHandler = std::function<LineUse(std::string_view line, bool complete)>;

// Offers each line of the board (not the echo of a line sent) to `handler`
// until it answers; a partial last line (a question with no line end) is
// offered too, with `complete` false. Bounded by the time limit for one
// answer.
LinkResult awaitBoardAnswer(BoardSession& session, const LineHandler& handler);

// Logs in: the call sign, the password when asked, up to the prompt. None
// when logged in, else how the session ended.
[[nodiscard]] std::optional<SessionReport> logIn(BoardSession& session);

// Sends the log-off line and waits a little for the board to close.
void logOff(BoardSession& session);

// `text` as shown to the operator: bytes outside printable ASCII written
// as \xNN, and every occurrence of `password` as ********, in any case
// (a board may echo it in upper case).
[[nodiscard]] std::string shownText(std::string_view text, const std::optional<std::string>& password);
