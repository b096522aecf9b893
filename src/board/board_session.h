// The basics of a session with a board, shared by every command that logs
// in: the board's bytes split into lines, the echo of what was sent
// skipped, the dialogue shown (the password masked) with --verbose, a
// bounded wait for the answer a dialogue expects, the login and the
// log-off.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/board_dialect.h"
#include "board/board_link.h"

struct BoardSettings {
    std::string call;
    std::optional<std::string> password;
    int timeoutMs = 120000;                         // the longest wait for one answer of the board
    std::FILE* dialogue = nullptr;                  // --verbose: every line both ways
    const volatile std::sig_atomic_t* stop = nullptr;
    // Told what the session does next ("logged in", "message 2 of 5:
    // sending"), for the status line; may be empty.
    std::function<void(std::string_view step)> onStep;
    std::optional<BoardKind> board;                 // the `board` setting: the dialect, whatever the board says
};

struct BoardSession {
    BoardLink& link;
    const BoardSettings& settings;
    bool afterCr = false;            // the last line ended in CR: a LF next belongs to it
    std::deque<std::string> echoes;  // lines sent whose echo may come back
    std::string lastLine;            // the line the last answer came on, as received
    bool maskNextLine = false;       // the password was sent: the board's next line is not shown
    bool sentAny = false;            // a line was sent: the greeting is over
    BoardKind board = BoardKind::generic;  // the dialect, fixed at the login
};

[[nodiscard]] inline const BoardDialect& dialectOf(const BoardSession& session) { return dialectOf(session.board); }

// The most a wait takes from the board without the answer it awaits: far
// more than any honest answer, so that only a flood ends a wait early.
inline constexpr std::size_t maxAnswerBytes = 1 << 20;

enum class SessionEnd {
    loggedOff,
    loginRefused,
    passwordMissing,   // the board asks for a password and none was given
    linkLost,
    timedOut,
    interrupted,
    failed,            // a system call failed on the link
    flooded,           // the board sent more than maxAnswerBytes without the answer awaited
    outOfStep,         // the board answered a question that was not asked: nothing more is sent
    sizeRuleWrong,     // every record so far came back with another size: the count, not the link, is wrong
};

struct SessionReport {
    SessionEnd end = SessionEnd::loggedOff;
    std::string detail;   // printable: what the board said, or the system's error
};

[[nodiscard]] SessionReport reportOf(const Result& result);

// Sends `line` to the board, shows it (as ******** when `secret`) and
// expects its echo.
Result sendBoardLine(BoardSession& session, std::string_view line, bool secret = false);

// Sends `bytes` with no line end (a one-byte answer) and shows them.
Result sendBoardBytes(BoardSession& session, std::string_view bytes);

// What a dialogue made of one line it was offered.
enum class LineUse {
    notYet,    // a partial line it cannot act on yet: offer it again once longer
    taken,     // read; wait for the next line
    answered,  // the line it waited for: the wait ends
};
using LineHandler = std::function<LineUse(std::string_view line, bool complete)>;

// Offers each line of the board (not the echo of a line sent) to `handler`
// until it answers; a partial last line (a question with no line end) is
// offered too, with `complete` false. Ends as timed out when the board
// sends nothing for the time limit, and as flooded when it sends more than
// maxAnswerBytes without the answer: a slow but steady answer is not cut.
Result awaitBoardAnswer(BoardSession& session, const LineHandler& handler);

// Logs in: the call sign, the password when asked, a new user's name (the
// call sign), up to the prompt, and fixes the board's dialect: the
// `board` setting, else the kind the greeting or the SID names, else the
// generic one (--verbose says which, and why). None when logged in, else
// how the session ended.
[[nodiscard]] std::optional<SessionReport> logIn(BoardSession& session);

// Tells onStep, where there is one.
void noteStep(const BoardSession& session, std::string_view step);

// Sends the log-off line and waits a little for the board to close.
void logOff(BoardSession& session);

// `text` as shown to the operator: bytes outside printable ASCII written
// as \xNN, and every occurrence of `password` as ********, in any case
// (a board may echo it in upper case), and so is any run of 6 or more
// characters of it (an echo that lost a character).
[[nodiscard]] std::string shownText(std::string_view text, const std::optional<std::string>& password);
