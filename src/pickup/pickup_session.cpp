#include "pickup/pickup_session.h"

#include <algorithm>
#include <unordered_set>

#include "board/board_lines.h"
#include "radiogram/radiogram_rules.h"
#include "radiogram/text_rules.h"

namespace {

bool isPrompt(const BoardSession& session, std::string_view line)
{
    return classifyBoardLine(line, session.board).kind == BoardLineKind::prompt;
}

// JNOS's "--more--" between pages, answered by one byte.
constexpr std::string_view morePrompt = "--more--";

// The board's "ENTER = continue, A = Abort ... -->" between pages: a line
// with no line end, after which the page goes on.
bool isPagingPrompt(std::string_view partialLine)
{
    const std::string_view text = trimmedRight(partialLine);
    if (text == morePrompt) return true;
    if (!text.ends_with('>') && !text.ends_with(':')) return false;
    bool enter = false;
    bool goOn = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        enter = enter || startsWithIgnoringCase(text.substr(i), "ENTER");
        goOn = goOn || startsWithIgnoringCase(text.substr(i), "continue");
    }
    return enter && goOn;
}

// The answer to a paging prompt: an empty line (a blank to "--more--"),
// or "A" to abort the rest where the prompt offers it. An empty line is
// not expected back as an echo, since an empty line of the page may
// follow it.
Result answerPaging(BoardSession& session, std::string_view prompt, bool abort)
{
    if (abort) return sendBoardLine(session, "A");
    if (trimmedRight(prompt) == morePrompt) return sendBoardBytes(session, " ");
    Result sent = sendBoardLine(session, "");
    session.echoes.pop_back();
    return sent;
}

struct AnswerCount {
    std::size_t lines = 0;
    std::size_t bytes = 0;
    int pages = 0;
};

// Counts a line of `lineBytes` (or, with `pageEnds`, a page) of an answer;
// the words of the bound it passes, or empty.
std::string answerBoundPassed(AnswerCount& count, std::size_t lineBytes, bool pageEnds)
{
    if (pageEnds) {
        if (++count.pages >= maxAnswerPages) return "the answer goes on past " + std::to_string(maxAnswerPages) + " pages";
        return {};
    }
    ++count.lines;
    count.bytes += lineBytes + 1;
    if (count.lines > maxAnswerLines) return "the answer goes on past " + std::to_string(maxAnswerLines) + " lines";
    if (count.bytes > maxAnswerTotalBytes)
        return "the answer goes on past " + std::to_string(maxAnswerTotalBytes >> 20) + " MiB";
    return {};
}

// After "--more--" is answered, the board rubs it out (backspaces, blanks,
// backspaces) before the next line of the page: that is not the line's.
std::string_view withoutRubOut(std::string_view line)
{
    std::size_t at = 0;
    for (const char run : {'\b', ' ', '\b'}) {
        const std::size_t start = at;
        while (at < line.size() && line[at] == run) ++at;
        if (at == start) return line;
    }
    return line.substr(at);
}

// Waits for the answer to a command: each complete line goes to `onLine`,
// which says whether the answer is over; a paging prompt is answered. The
// whole answer, however many pages it comes in, is bounded: past a bound
// (said in `overBound`) its lines are passed over and the next paging
// prompt is aborted where it offers that ("--more--" does not say how: the
// wait ends there as a flood), and a board that pages on after the abort
// is a flood.
Result awaitAnswer(BoardSession& session, const std::function<bool(std::string_view)>& onLine, std::string& overBound)
{
    AnswerCount count;
    bool aborted = false;
    bool rubOut = false;
    for (;;) {
        std::string paging;
        const Result r = awaitBoardAnswer(session, [&](std::string_view line, bool complete) {
            if (!complete) {
                if (!isPagingPrompt(line)) return LineUse::notYet;
                paging = std::string(line);
                return LineUse::answered;
            }
            const std::string_view own = rubOut ? withoutRubOut(line) : line;
            rubOut = false;
            if (overBound.empty()) overBound = answerBoundPassed(count, own.size(), false);
            if (!overBound.empty()) return isPrompt(session, own) ? LineUse::answered : LineUse::taken;
            return onLine(own) ? LineUse::answered : LineUse::taken;
        });
        if (!r.ok() || paging.empty()) return r;
        if (aborted) return {0, ResultKind::flooded};
        if (overBound.empty()) overBound = answerBoundPassed(count, 0, true);
        aborted = !overBound.empty();
        rubOut = trimmedRight(paging) == morePrompt;
        if (aborted && rubOut) return {0, ResultKind::flooded};
        if (Result sent = answerPaging(session, paging, aborted); !sent.ok()) return sent;
    }
}

// An answer the awaited lines of which do not matter, only its end.
Result awaitAnswer(BoardSession& session, const std::function<bool(std::string_view)>& onLine)
{
    std::string overBound;
    return awaitAnswer(session, onLine, overBound);
}

// The listing command for one zip item. LinBPQ and JNOS have no wildcard:
// a prefix lists all traffic (of the area, on JNOS), filtered here. JNOS's
// plain L shows only what is new to this user: LA shows all.
std::string listCommand(BoardKind kind, const ZipItem& item)
{
    switch (kind) {
    case BoardKind::bpq: return item.prefix ? "LT" : "L> " + item.text;
    case BoardKind::jnos: return item.prefix ? "LA" : "LA > " + item.text;
    default: return "L> " + item.text;
    }
}

// A line that starts as a message line of this board does but cannot be
// read: it would hide traffic.
bool looksListed(BoardKind kind, std::string_view line)
{
    if (kind == BoardKind::jnos)
        return line.size() > 3 && (line[0] == '>' || line[0] == ' ') && line[1] == ' ' && isUpper(line[2]);
    return !line.empty() && isDigit(line.front());
}

bool isListingError(const BoardSession& session, std::string_view line)
{
    return classifyBoardLine(line, session.board).kind == BoardLineKind::error ||
           (session.board == BoardKind::jnos && trimmed(line) == "Huh?");
}

Result listItem(BoardSession& session, const ZipItem& item, std::vector<ListedMessage>& listed,
                std::unordered_set<int>& known, std::string& error)
{
    const std::string command = listCommand(session.board, item);
    if (Result r = sendBoardLine(session, command); !r.ok()) return r;
    std::string overBound;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        if (const std::optional<ListedMessage> message = parseListingLine(line, session.board)) {
            if (isTakeableTraffic(*message, session.board) && zipItemMatches(item, message->to) &&
                known.insert(message->number).second)
                listed.push_back(*message);
            return false;
        }
        const bool unreadable = looksListed(session.board, line);
        if ((unreadable || isListingError(session, line)) && error.empty())
            error = command + ": " + (unreadable ? "a line it cannot read: " : "") + printable(trimmed(line));
        return isPrompt(session, line);
    }, overBound);
    if (!overBound.empty()) error = command + ": " + overBound + "; the rest of it was not read";
    return r;
}

// Selects a JNOS message area: "ntsoh: 3 messages  -  3 new." answers it;
// anything else ("No such message area: ntsoh") is the error.
Result selectArea(BoardSession& session, const std::string& area, std::string& error)
{
    const std::string command = "A " + area;
    if (Result r = sendBoardLine(session, command); !r.ok()) return r;
    bool selected = false;
    std::string answer;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        if (startsWithIgnoringCase(line, area + ":")) selected = true;
        else if (answer.empty() && !trimmed(line).empty() && !isPrompt(session, line)) answer = printable(trimmed(line));
        return isPrompt(session, line);
    });
    if (r.ok() && !selected) error = command + ": " + (answer.empty() ? "the board did not select it" : answer);
    return r;
}

Result readMessage(BoardSession& session, const ListedMessage& listed, ReadAnswer& answer)
{
    if (Result r = sendBoardLine(session, readCommand(session.board, listed.number)); !r.ok()) return r;
    std::vector<std::string> lines;
    std::string overBound;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        lines.emplace_back(line);
        if (!isPrompt(session, line)) return false;
        answer = cutBoardRead(lines, listed, session.board);
        return answer.cut != ReadCut::incomplete;
    }, overBound);
    if (!overBound.empty()) answer = {ReadCut::malformed, {}, overBound};
    return r;
}

enum class KillAnswer { killed, cannotKill, other, outOfStep };

// The kill counts only when the board confirms it in its own words and
// reports no error with it. Anything else before the prompt (the kill of
// another message, a read answered twice) is an answer out of step: the
// kill's own answer may still be on its way, so whether it was killed is
// not known.
Result killMessage(BoardSession& session, int number, KillAnswer& kill, std::string& answer)
{
    if (Result r = sendBoardLine(session, "K " + std::to_string(number)); !r.ok()) return r;
    const BoardDialect& dialect = dialectOf(session);
    const std::string killed = std::string(dialect.killedStart) + std::to_string(number) + std::string(dialect.killedEnd);
    const std::string_view cannotKill = dialect.killRefused;
    bool confirmed = false;
    bool error = false;
    bool refused = false;
    std::string unexpected;
    std::string overBound;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        const std::string_view text = trimmed(line);
        if (text == killed) {
            confirmed = true;
        } else if (text.find(cannotKill) != std::string_view::npos ||
                   classifyBoardLine(text, session.board).kind == BoardLineKind::error) {
            error = true;
            refused = refused || text.find(cannotKill) != std::string_view::npos;
            if (answer.empty()) answer = printable(text);
        } else if (!text.empty() && !isPrompt(session, line) && unexpected.empty()) {
            unexpected = printable(text);
        }
        return isPrompt(session, line);
    }, overBound);
    kill = refused ? KillAnswer::cannotKill : confirmed && !error ? KillAnswer::killed : KillAnswer::other;
    if (kill == KillAnswer::other && !error && (!unexpected.empty() || !overBound.empty())) {
        kill = KillAnswer::outOfStep;
        answer = unexpected.empty() ? overBound : "\"" + unexpected + "\"";
    }
    return r;
}

// Why a read message is not taken although it was read whole, or empty.
bool isLiveInRead(BoardKind kind, std::string_view typeStatus)
{
    switch (kind) {
    case BoardKind::bpq: return typeStatus == "TN";
    case BoardKind::jnos: return typeStatus == "T";
    default: return typeStatus == "T$" || typeStatus == "TF";
    }
}

std::string readProblem(BoardKind kind, const ReadMessage& message, const ListedMessage& listed)
{
    if (!isLiveInRead(kind, message.typeStatus))
        return "the board now shows it as " + printable(message.typeStatus) + ", not live traffic";
    if (message.zip != listed.to) return "the read shows To " + printable(message.zip) + ", the listing " + printable(listed.to);
    return inboxRecordProblem(message, inboxRecord(message));
}

void settleKill(PickupOutcome& outcome, KillAnswer kill, const std::string& answer)
{
    outcome.killed = kill == KillAnswer::killed;
    if (kill == KillAnswer::cannotKill) outcome.state = PickupState::takenElsewhere;
    else if (kill == KillAnswer::other) outcome.state = PickupState::notKilled;
    else if (kill == KillAnswer::outOfStep) outcome.state = PickupState::killUnknown;
    if (kill == KillAnswer::outOfStep) outcome.detail = "the board answered the kill with " + answer;
    else if (!outcome.killed) outcome.detail = answer.empty() ? "the board did not confirm the kill" : answer;
}

// Reads, stores and kills one message; the link result tells whether the
// session can go on, and so does `outOfStep`.
Result pickUp(BoardSession& session, const PickupPlan& plan, PickupOutcome& outcome, const std::string& turn,
              bool& outOfStep)
{
    noteStep(session, turn + ": reading");
    ReadAnswer answer;
    if (Result r = readMessage(session, outcome.listed, answer); !r.ok()) {
        outcome.detail = "no whole answer to the read";
        return r;
    }
    if (answer.cut != ReadCut::complete) {
        outcome.detail = answer.why;
        return {};
    }
    dropSendersEnd(answer.message);
    if (std::string why = readProblem(session.board, answer.message, outcome.listed); !why.empty()) {
        outcome.detail = why;
        return {};
    }
    const StoreOutcome stored = plan.store(answer.message, outcome.listed);
    if (!stored.error.ok()) {
        outcome.detail = stored.error.describe();
        return {};
    }
    outcome.state = stored.decision == TakeDecision::killOnly ? PickupState::alreadyInInbox : PickupState::taken;
    if (!stored.heldIn.empty()) outcome.detail = "taken before, says " + printable(stored.heldIn);
    if (stored.decision == TakeDecision::storeConflict) {
        outcome.state = PickupState::sameIdOtherText;
        outcome.detail = "the inbox holds another message with the id " + printable(answer.message.bid);
        return {};
    }
    if (plan.keep) return {};
    noteStep(session, turn + ": stored, killing it on the board");
    KillAnswer kill = KillAnswer::other;
    std::string killAnswer;
    const Result r = killMessage(session, outcome.listed.number, kill, killAnswer);
    if (!r.ok()) killAnswer = "the link was cut before the board answered the kill";
    settleKill(outcome, kill, killAnswer);
    outOfStep = kill == KillAnswer::outOfStep;
    return r;
}

void report(const PickupPlan& plan, const PickupOutcome& outcome)
{
    if (plan.onOutcome) plan.onOutcome(outcome);
}

// Lists the zip items in the place the board is at, then reads, stores
// and kills what they found, before the board moves to another place
// (JNOS renumbers an area's messages once the user leaves it). Nothing
// more is asked of a board whose answers came out of step.
Result pickUpHere(BoardSession& session, const PickupPlan& plan, PickupReport& result, bool& outOfStep)
{
    std::vector<ListedMessage> listed;
    std::unordered_set<int> known;
    for (const ZipItem& item : plan.zips) {
        noteStep(session, "listing the traffic for " + printable(item.text));
        std::string error;
        if (Result r = listItem(session, item, listed, known, error); !r.ok()) return r;
        if (!error.empty()) result.listingErrors.push_back(error);
    }
    // Oldest first: the order in which the traffic was posted.
    std::sort(listed.begin(), listed.end(), [](const ListedMessage& a, const ListedMessage& b) { return a.number < b.number; });
    const std::size_t first = result.outcomes.size();
    for (const ListedMessage& message : listed) result.outcomes.push_back({message, PickupState::notTaken, false, {}});
    for (std::size_t i = first; i < result.outcomes.size(); ++i) {
        PickupOutcome& outcome = result.outcomes[i];
        if (plan.dryRun) {
            outcome.state = PickupState::listed;
            report(plan, outcome);
            continue;
        }
        const std::string name =
            "message " + std::to_string(i - first + 1) + " of " + std::to_string(result.outcomes.size() - first);
        const Result r = pickUp(session, plan, outcome, name, outOfStep);
        report(plan, outcome);
        if (!r.ok() || outOfStep) return r;
    }
    return {};
}

// JNOS files traffic in areas: those the plan names, else the area of
// each zip's state ("ntsoh"). A zip whose state is not known names none:
// that is an error, not silence.
std::vector<std::string> areasToList(const PickupPlan& plan, std::vector<std::string>& errors)
{
    if (!plan.areas.empty()) return plan.areas;
    std::vector<std::string> areas;
    for (const ZipItem& item : plan.zips) {
        std::string zip = item.prefix ? item.text.substr(0, item.text.size() - 1) : item.text;
        zip.resize(5, '0');
        const std::optional<std::string_view> state = stateOfZip(zip);
        if (!state) {
            errors.push_back(item.text + ": no area is known for it; name the board's traffic areas in the areas setting");
            continue;
        }
        const std::string area = "nts" + lowerCased(*state);
        if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
    }
    return areas;
}

SessionReport pickUpAll(BoardSession& session, const PickupPlan& plan, PickupReport& result)
{
    bool outOfStep = false;
    const auto endOfSession = [&session, &outOfStep]() -> SessionReport {
        logOff(session);
        return {outOfStep ? SessionEnd::outOfStep : SessionEnd::loggedOff, {}};
    };
    if (session.board != BoardKind::jnos) {
        if (Result r = pickUpHere(session, plan, result, outOfStep); !r.ok()) return reportOf(r);
        return endOfSession();
    }
    for (const std::string& area : areasToList(plan, result.listingErrors)) {
        std::string error;
        if (Result r = selectArea(session, area, error); !r.ok()) return reportOf(r);
        if (!error.empty()) {
            result.listingErrors.push_back(error);
            continue;
        }
        if (Result r = pickUpHere(session, plan, result, outOfStep); !r.ok()) return reportOf(r);
        if (outOfStep) break;
    }
    return endOfSession();
}

}  // namespace

PickupReport runPickupSession(BoardLink& link, const BoardSettings& settings, const PickupPlan& plan)
{
    BoardSession session{link, settings, false, {}, {}};
    PickupReport result;
    if (std::optional<SessionReport> refused = logIn(session)) {
        result.session = *refused;
    } else {
        noteStep(session, "logged in");
        result.session = pickUpAll(session, plan, result);
    }
    closeLink(link);
    return result;
}
