// The session driver's common part: line splitting, echo skipping, the
// dialogue display, the bounded wait, the login and the log-off.
#include "board/board_session.h"

#include <algorithm>
#include <vector>

#include "board/board_login.h"
#include "edges/posix_io.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"

namespace {

constexpr std::string_view maskedPassword = "********";
constexpr int maxGoodbyeMs = 15000;
constexpr std::size_t maxLineBytes = 8192;

void showDialogue(const BoardSession& session, char direction, std::string_view line)
{
    if (session.settings.dialogue == nullptr) return;
    std::fprintf(session.settings.dialogue, "%c %s\n", direction, shownText(line, session.settings.password).c_str());
    std::fflush(session.settings.dialogue);
}

// The board's line after the password may well repeat it in some form of
// its own: it is shown masked whole.
void showReceived(BoardSession& session, std::string_view line)
{
    if (session.maskNextLine) {
        session.maskNextLine = false;
        showDialogue(session, '<', maskedPassword);
        return;
    }
    showDialogue(session, '<', line);
}

// Takes the next whole line out of link.received (ended by CR, LF or
// CR LF); false when no line end has come yet.
bool takeLine(BoardSession& session, std::string& line)
{
    std::string& received = session.link.received;
    if (received.empty()) return false;
    if (session.afterCr && received.front() == '\n') received.erase(0, 1);
    // A greeting whose lines end in CR alone (a CR before text, not before
    // LF or another CR) comes from a board that takes CR alone for a line
    // end (and would keep a LF as the next line's first byte): it gets CR
    // alone too.
    else if (session.afterCr && !session.sentAny && received.front() != '\r') session.link.lineEnd = "\r";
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
bool isEcho(BoardSession& session, const std::string& line)
{
    if (session.echoes.empty()) return false;
    if (equalsIgnoringCase(trimmedRight(line), trimmedRight(session.echoes.front()))) {
        session.echoes.pop_front();
        return true;
    }
    session.echoes.clear();
    return false;
}

// Offers the board's partial last line (a question with no line end) to
// the handler; what comes after it on that line is then a line of its
// own, mostly empty.
LineUse offerPartialLine(BoardSession& session, const LineHandler& handler)
{
    const std::string& partial = session.link.received;
    if (partial.empty()) return LineUse::notYet;
    const LineUse use = handler(partial, false);
    if (use == LineUse::notYet) return use;
    showReceived(session, partial);
    session.lastLine = partial;
    session.link.received.clear();
    return use;
}

}  // namespace

SessionReport reportOf(const Result& result)
{
    SessionReport report;
    switch (result.kind) {
    case ResultKind::timedOut: report.end = SessionEnd::timedOut; break;
    case ResultKind::closed: report.end = SessionEnd::linkLost; break;
    case ResultKind::interrupted: report.end = SessionEnd::interrupted; break;
    case ResultKind::flooded: report.end = SessionEnd::flooded; break;
    default: report.end = SessionEnd::failed; break;
    }
    if (result.kind == ResultKind::system || !result.words.empty()) report.detail = result.reason();
    return report;
}

Result sendBoardLine(BoardSession& session, std::string_view line, bool secret)
{
    showDialogue(session, '>', secret ? maskedPassword : line);
    session.echoes.emplace_back(line);
    session.sentAny = true;
    if (secret) session.maskNextLine = true;
    return sendLinkLine(session.link, line, session.settings.timeoutMs);
}

Result sendBoardBytes(BoardSession& session, std::string_view bytes)
{
    showDialogue(session, '>', bytes);
    session.sentAny = true;
    return sendLinkBytes(session.link, bytes, session.settings.timeoutMs);
}

// Each receive waits the whole time limit: the limit is for a silent
// board; a talking one is bounded by the bytes it sends.
Result awaitBoardAnswer(BoardSession& session, const LineHandler& handler)
{
    std::size_t received = 0;
    for (;;) {
        std::string line;
        while (takeLine(session, line)) {
            showReceived(session, line);
            if (isEcho(session, line)) continue;
            const LineUse use = handler(line, true);
            session.lastLine = line;
            if (use == LineUse::answered) return {};
        }
        if (offerPartialLine(session, handler) == LineUse::answered) return {};
        if (received > maxAnswerBytes) return {0, ResultKind::flooded};
        const std::size_t before = session.link.received.size();
        if (Result r = receiveLink(session.link, session.settings.timeoutMs, session.settings.stop); !r.ok()) return r;
        received += session.link.received.size() - before;
    }
}

namespace {

// The dialect, and why, as --verbose shows it.
void fixDialect(BoardSession& session, const std::string& namedBy)
{
    if (session.settings.board) session.board = *session.settings.board;
    if (session.settings.dialogue == nullptr) return;
    std::string why;
    if (session.settings.board) why = "as the board setting says";
    else if (!namedBy.empty()) why = "the board named itself: " + printable(trimmed(namedBy));
    else why = "the board named no kind known here: the generic dialogue, which goes by its words, is in use";
    std::fprintf(session.settings.dialogue, "* board: %s, %s\n", std::string(dialectOf(session.board).name).c_str(),
                 why.c_str());
    std::fflush(session.settings.dialogue);
}

}  // namespace

std::optional<SessionReport> logIn(BoardSession& session)
{
    LoginState state;
    std::string namedBy;
    for (;;) {
        LoginStep step;
        const Result r = awaitBoardAnswer(session, [&](std::string_view line, bool complete) {
            if (complete && namedBy.empty() && !session.settings.board)
                if (const std::optional<BoardKind> kind = boardKindIn(line)) {
                    session.board = *kind;
                    namedBy = std::string(line);
                }
            step = answerLoginLine(state, line, complete);
            if (!step.usedLine) return LineUse::notYet;
            state = step.next;
            return step.action == LoginAction::wait ? LineUse::taken : LineUse::answered;
        });
        if (!r.ok()) {
            SessionReport report = reportOf(r);
            // A board that takes the call sign and hangs up refuses the login.
            if (report.end == SessionEnd::linkLost && state.phase == LoginPhase::loggingIn)
                report = {SessionEnd::loginRefused, "the board closed the link"};
            else if (report.end == SessionEnd::linkLost)
                report.detail = "before the login";
            return report;
        }
        switch (step.action) {
        case LoginAction::atPrompt: fixDialect(session, namedBy); return std::nullopt;
        case LoginAction::sendCall:
        case LoginAction::sendName:
            if (Result sent = sendBoardLine(session, session.settings.call); !sent.ok()) return reportOf(sent);
            break;
        case LoginAction::sendPassword:
            if (!session.settings.password) return SessionReport{SessionEnd::passwordMissing, {}};
            if (Result sent = sendBoardLine(session, *session.settings.password, true); !sent.ok())
                return reportOf(sent);
            break;
        default:
            return SessionReport{SessionEnd::loginRefused, shownText(session.lastLine, session.settings.password)};
        }
    }
}

void logOff(BoardSession& session)
{
    if (!sendBoardLine(session, logOffLineText).ok()) return;
    // The board says goodbye and closes the link; what it says is only
    // shown, and nothing depends on it, so the wait for it is short, also
    // when the board goes on talking.
    const auto deadline = deadlineIn(std::min(session.settings.timeoutMs, maxGoodbyeMs));
    std::size_t received = 0;
    while (msLeft(deadline) > 0 && received <= maxAnswerBytes) {
        std::string line;
        while (takeLine(session, line)) showReceived(session, line);
        const std::size_t before = session.link.received.size();
        if (!receiveLink(session.link, msLeft(deadline), session.settings.stop).ok()) return;
        received += session.link.received.size() - before;
    }
}

namespace {

constexpr std::size_t shortestMaskedRun = 6;

// Marks in `hidden` every byte of `text` inside a run of at least
// `shortest` characters that stands in `password` too (in any case): the
// longest common runs, found in one pass over both.
void markPasswordRuns(std::string_view text, std::string_view password, std::size_t shortest, std::vector<bool>& hidden)
{
    std::vector<std::size_t> previous(password.size() + 1, 0), current(password.size() + 1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t longest = 0;
        for (std::size_t j = 0; j < password.size(); ++j) {
            current[j + 1] = equalsIgnoringCase(text.substr(i, 1), password.substr(j, 1)) ? previous[j] + 1 : 0;
            if (current[j + 1] > longest) longest = current[j + 1];
        }
        if (longest >= shortest)
            for (std::size_t k = i + 1 - longest; k <= i; ++k) hidden[k] = true;
        std::swap(previous, current);
    }
}

}  // namespace

std::string shownText(std::string_view text, const std::optional<std::string>& password)
{
    if (!password || password->empty()) return printable(text);
    std::vector<bool> hidden(text.size(), false);
    markPasswordRuns(text, *password, std::min(shortestMaskedRun, password->size()), hidden);
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        if (!hidden[at]) {
            shown += text[at++];
            continue;
        }
        shown += maskedPassword;
        while (at < text.size() && hidden[at]) ++at;
    }
    return printable(shown);
}

void noteStep(const BoardSession& session, std::string_view step)
{
    if (session.settings.onStep) session.settings.onStep(step);
}
