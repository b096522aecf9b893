#include "pickup/pickup_session.h"

#include <algorithm>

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

// The answer to a paging prompt: an empty line. It is not expected back
// as an echo, since an empty line of the page may follow it.
Result answerPaging(BoardSession& session)
{
    Result sent = sendBoardLine(session, "");
    session.echoes.pop_back();
    return sent;
}

// Waits for the answer to a command: each complete line goes to `onLine`,
// which says whether the answer is over; a paging prompt is answered.
Result awaitAnswer(BoardSession& session, const std::function<bool(std::string_view)>& onLine)
{
    for (;;) {
        bool paging = false;
        const Result r = awaitBoardAnswer(session, [&](std::string_view line, bool complete) {
            if (!complete) {
                paging = isPagingPrompt(line);
                return paging ? LineUse::answered : LineUse::notYet;
            }
            return onLine(line) ? LineUse::answered : LineUse::taken;
        });
        if (!r.ok() || !paging) return r;
        if (Result sent = answerPaging(session); !sent.ok()) return sent;
    }
}

Result listItem(BoardSession& session, const ZipItem& item, std::vector<ListedMessage>& listed, std::string& error)
{
    if (Result r = sendBoardLine(session, "L> " + item.text); !r.ok()) return r;
    return awaitAnswer(session, [&](std::string_view line) {
        if (const std::optional<ListedMessage> message = parseListingLine(line)) {
            const bool known = std::any_of(listed.begin(), listed.end(),
                                           [&](const ListedMessage& m) { return m.number == message->number; });
            if (isTakeableTraffic(*message) && zipItemMatches(item, message->to) && !known) listed.push_back(*message);
            return false;
        }
        // A line that starts as a message line does but cannot be read
        // would hide traffic: it is reported, not passed over.
        const bool unreadable = !line.empty() && isDigit(line.front());
        if ((unreadable || classifyBoardLine(line).kind == BoardLineKind::error) && error.empty())
            error = "L> " + item.text + ": " + (unreadable ? "a line it cannot read: " : "") + printable(trimmed(line));
        return isPrompt(line);
    });
}

Result readMessage(BoardSession& session, const ListedMessage& listed, ReadAnswer& answer)
{
    if (Result r = sendBoardLine(session, "R " + std::to_string(listed.number)); !r.ok()) return r;
    std::vector<std::string> lines;
    return awaitAnswer(session, [&](std::string_view line) {
        lines.emplace_back(line);
        if (!isPrompt(line)) return false;
        answer = cutReadAnswer(lines, listed.number, listed.size);
        return answer.cut != ReadCut::incomplete;
    });
}

enum class KillAnswer { killed, cannotKill, other };

// The kill counts only when the board confirms it in its own words and
// reports no error with it.
Result killMessage(BoardSession& session, int number, KillAnswer& kill, std::string& answer)
{
    if (Result r = sendBoardLine(session, "K " + std::to_string(number)); !r.ok()) return r;
    const std::string killed = "Message #" + std::to_string(number) + " has been killed.";
    bool confirmed = false;
    bool error = false;
    bool refused = false;
    const Result r = awaitAnswer(session, [&](std::string_view line) {
        const std::string_view text = trimmed(line);
        if (text == killed) {
            confirmed = true;
        } else if (text.find(cannotKill) != std::string_view::npos ||
                   classifyBoardLine(text).kind == BoardLineKind::error) {
            error = true;
            refused = refused || text.find(cannotKill) != std::string_view::npos;
            if (answer.empty()) answer = printable(text);
        }
        return isPrompt(line);
    });
    kill = refused ? KillAnswer::cannotKill : confirmed && !error ? KillAnswer::killed : KillAnswer::other;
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
    if (!outcome.killed) outcome.detail = answer.empty() ? "the board did not confirm the kill" : answer;
}

// Reads, stores and kills one message; the link result tells whether the
// session can go on.
Result pickUp(BoardSession& session, const PickupPlan& plan, PickupOutcome& outcome, const std::string& turn)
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
    return r;
}

void report(const PickupPlan& plan, const PickupOutcome& outcome)
{
    if (plan.onOutcome) plan.onOutcome(outcome);
}

SessionReport pickUpAll(BoardSession& session, const PickupPlan& plan, PickupReport& result)
{
    std::vector<ListedMessage> listed;
    for (const ZipItem& item : plan.zips) {
        noteStep(session, "listing the traffic for " + printable(item.text));
        std::string error;
        if (Result r = listItem(session, item, listed, error); !r.ok()) return reportOf(r);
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
        const Result r = pickUp(session, plan, outcome, name);
        report(plan, outcome);
        if (!r.ok()) return reportOf(r);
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
