#include "pickup/pickup_session.h"

#include <algorithm>
#include <unordered_set>

#include "board/board_lines.h"
#include "radiogram/text_rules.h"

namespace {

constexpr std::string_view cannotKill = "You cannot kill";

bool isPrompt(std::string_view line) { return classifyBoardLine(line).kind == BoardLineKind::prompt; }

// The board's "ENTER = continue, A = Abort ... -->" between pages: a line
// with no line end, after which the page goes on.
bool isPagingPrompt(std::string_view partialLine)
{
    const std::string_view text = trimmedRight(partialLine);
    if (!text.ends_with('>') && !text.ends_with(':')) return false;
    bool enter = false;
    bool goOn = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        enter = enter || startsWithIgnoringCase(text.substr(i), "ENTER");
        goOn = goOn || startsWithIgnoringCase(text.substr(i), "continue");
    }
    return enter && goOn;
}

// The answer to a paging prompt: an empty line to go on, "A" to abort.
// An empty line is not expected back as an echo, since an empty line of
// the page may follow it.
Result answerPaging(BoardSession& session, bool abort)
{
    if (abort) return sendBoardLine(session, "A");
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

// Waits for the answer to a command: each complete line goes to `onLine`,
// which says whether the answer is over; a paging prompt is answered. The
// whole answer, however many pages it comes in, is bounded: past a bound
// (said in `overBound`) its lines are passed over and the next paging
// prompt is aborted, and a board that pages on after that is a flood.
Result awaitAnswer(BoardSession& session, const std::function<bool(std::string_view)>& onLine, std::string& overBound)
{
    AnswerCount count;
    bool aborted = false;
    for (;;) {
        bool paging = false;
        const Result r = awaitBoardAnswer(session, [&](std::string_view line, bool complete) {
            if (!complete) {
                paging = isPagingPrompt(line);
                return paging ? LineUse::answered : LineUse::notYet;
            }
            if (overBound.empty()) overBound = answerBoundPassed(count, line.size(), false);
            if (!overBound.empty()) return isPrompt(line) ? LineUse::answered : LineUse::taken;
            return onLine(line) ? LineUse::answered : LineUse::taken;
        });
        if (!r.ok() || !paging) return r;
        if (aborted) return {0, ResultKind::flooded};
        if (overBound.empty()) overBound = answerBoundPassed(count, 0, true);
        aborted = !overBound.empty();
        if (Result sent = answerPaging(session, aborted); !sent.ok()) return sent;
    }
}

Result listItem(BoardSession& session, const ZipItem& item, std::vector<ListedMessage>& listed,
                std::unordered_set<int>& known, std::string& error)
{
    if (Result r = sendBoardLine(session, "L> " + item.text); !r.ok()) return r;
    std::string overBound;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        if (const std::optional<ListedMessage> message = parseListingLine(line)) {
            if (isTakeableTraffic(*message) && zipItemMatches(item, message->to) && known.insert(message->number).second)
                listed.push_back(*message);
            return false;
        }
        // A line that starts as a message line does but cannot be read
        // would hide traffic: it is reported, not passed over.
        const bool unreadable = !line.empty() && isDigit(line.front());
        if ((unreadable || classifyBoardLine(line).kind == BoardLineKind::error) && error.empty())
            error = "L> " + item.text + ": " + (unreadable ? "a line it cannot read: " : "") + printable(trimmed(line));
        return isPrompt(line);
    }, overBound);
    if (!overBound.empty()) error = "L> " + item.text + ": " + overBound + "; the rest of it was not read";
    return r;
}

Result readMessage(BoardSession& session, const ListedMessage& listed, ReadAnswer& answer)
{
    if (Result r = sendBoardLine(session, "R " + std::to_string(listed.number)); !r.ok()) return r;
    std::vector<std::string> lines;
    std::string overBound;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        lines.emplace_back(line);
        if (!isPrompt(line)) return false;
        answer = cutReadAnswer(lines, listed.number, listed.size);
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
    const std::string killed = "Message #" + std::to_string(number) + " has been killed.";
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
                   classifyBoardLine(text).kind == BoardLineKind::error) {
            error = true;
            refused = refused || text.find(cannotKill) != std::string_view::npos;
            if (answer.empty()) answer = printable(text);
        } else if (!text.empty() && !isPrompt(line) && unexpected.empty()) {
            unexpected = printable(text);
        }
        return isPrompt(line);
    }, overBound);
    kill = refused ? KillAnswer::cannotKill : confirmed && !error ? KillAnswer::killed : KillAnswer::other;
    if (kill == KillAnswer::other && !error && (!unexpected.empty() || !overBound.empty())) {
        kill = KillAnswer::outOfStep;
        answer = unexpected.empty() ? overBound : "\"" + unexpected + "\"";
    }
    return r;
}

// Why a read message is not taken although it was read whole, or empty.
std::string readProblem(const ReadMessage& message, const ListedMessage& listed)
{
    if (message.typeStatus != "T$" && message.typeStatus != "TF")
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
    if (std::string why = readProblem(answer.message, outcome.listed); !why.empty()) {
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

SessionReport pickUpAll(BoardSession& session, const PickupPlan& plan, PickupReport& result)
{
    std::vector<ListedMessage> listed;
    std::unordered_set<int> known;
    for (const ZipItem& item : plan.zips) {
        noteStep(session, "listing the traffic for " + printable(item.text));
        std::string error;
        if (Result r = listItem(session, item, listed, known, error); !r.ok()) return reportOf(r);
        if (!error.empty()) result.listingErrors.push_back(error);
    }
    // Oldest first: the order in which the traffic was posted.
    std::sort(listed.begin(), listed.end(), [](const ListedMessage& a, const ListedMessage& b) { return a.number < b.number; });
    for (const ListedMessage& message : listed) result.outcomes.push_back({message, PickupState::notTaken, false, {}});
    std::size_t turn = 0;
    for (PickupOutcome& outcome : result.outcomes) {
        if (plan.dryRun) {
            outcome.state = PickupState::listed;
            report(plan, outcome);
            continue;
        }
        const std::string name = "message " + std::to_string(++turn) + " of " + std::to_string(result.outcomes.size());
        bool outOfStep = false;
        const Result r = pickUp(session, plan, outcome, name, outOfStep);
        report(plan, outcome);
        if (!r.ok()) return reportOf(r);
        // Nothing more is asked of a board whose answers are out of step.
        if (outOfStep) {
            logOff(session);
            return {SessionEnd::outOfStep, {}};
        }
    }
    logOff(session);
    return {};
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
