// The pickup command: the options, the session, and the lines the
// operator reads.
#include "pickup/pickup_command.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "board/command_front.h"
#include "board/link_options.h"
#include "board/stop_signals.h"
#include "edges/session_lock.h"
#include "base/text.h"
#include "pickup/inbox_store.h"
#include "pickup/pickup_options.h"
#include "pickup/pickup_session.h"
#include "traffic/board_acts.h"
#include "traffic/traffic_file.h"

namespace {

constexpr const char* pickupHelpText =
    "\n"
    "Takes the NTS traffic for the zips of LIST off the board: each message is\n"
    "read, appended to INBOX as a record of a message file (its facts go to\n"
    "INBOX.log), and only then killed on the board. A message the inbox holds\n"
    "already is only killed.\n"
    "\n"
    "  --zip LIST            zips (45000) or prefixes (452*), separated by commas\n"
    "  --keep                leave the messages on the board\n"
    "  --bbs HOST[:PORT]     telnet to the board (port 23 when none is given)\n"
    "  --via COMMAND         use the command's input and output as the link\n"
    "  --agw HOST:PORT       through the software modem's AGW port, with\n"
    "  --bbs-call CALL       the board's AX.25 call (and SSID), and\n"
    "  --digi CALL,...       the digipeaters on the way, if any\n"
    "  --call CALL           the call sign to log in with\n"
    "  --password-file PATH  the password, where the board asks for one (else\n"
    "                        the environment variable TARVO_BBS_PASSWORD)\n"
    "  --timeout SECONDS     the longest wait for each answer (120)\n"
    "  --board fbb|bpq|jnos  the board's kind, when it does not say it right\n"
    "  --areas NAME,...      JNOS: the message areas that hold the traffic\n"
    "                        (else the area of each zip's state, as ntsoh)\n"
    "  --verbose             also show the dialogue\n"
    "  --quiet               show only the summary\n"
    "  --dry-run             list what would be taken; change nothing\n"
    "\n"
    "Defaults come from $XDG_CONFIG_HOME/tarvo/tarvo.conf (or\n"
    "~/.config/tarvo/tarvo.conf), e.g. \"zip = 45000,452*\".\n"
    "Exit status: 0 all taken, 1 not all, 2 wrong command line or settings.\n";

std::string shownOr(std::string_view text, std::string_view otherwise)
{
    return text.empty() ? std::string(otherwise) : printable(text);
}

std::string messageLine(const ListedMessage& message, const std::string& text)
{
    return padded(std::to_string(message.number), 8) + padded(shownOr(message.to, "-"), 7) +
           padded(shownOr(message.from, "-"), 7) + text + "\n";
}

std::string outcomeText(const PickupOutcome& outcome, bool keep)
{
    const std::string detail = outcome.detail.empty() ? std::string() : ": " + outcome.detail;
    const char* onBoard = keep ? "kept on the board" : "killed on the board";
    switch (outcome.state) {
    case PickupState::listed: return "would be taken: " + printable(outcome.listed.subject);
    case PickupState::taken: return std::string("taken, ") + onBoard;
    case PickupState::alreadyInInbox:
        return (outcome.detail.empty() ? std::string("already in the inbox") : outcome.detail) + ", " + onBoard;
    case PickupState::sameIdOtherText: return "stored, not killed" + detail;
    case PickupState::takenElsewhere: return "stored, but taken elsewhere too" + detail;
    case PickupState::notKilled: return "stored, not killed" + detail;
    case PickupState::killUnknown: return "stored, the kill not known" + detail;
    case PickupState::notTaken: return "not taken" + detail;
    }
    return {};
}

struct Tally {
    std::size_t taken = 0, alreadyInInbox = 0, takenElsewhere = 0, notKilled = 0, killUnknown = 0, notTaken = 0;
};

Tally tallyOf(const std::vector<PickupOutcome>& outcomes)
{
    Tally tally;
    for (const PickupOutcome& outcome : outcomes) {
        switch (outcome.state) {
        case PickupState::listed: break;
        case PickupState::taken: ++tally.taken; break;
        case PickupState::alreadyInInbox: ++tally.alreadyInInbox; break;
        case PickupState::takenElsewhere: ++tally.takenElsewhere; break;
        case PickupState::sameIdOtherText:
        case PickupState::notKilled: ++tally.notKilled; break;
        case PickupState::killUnknown: ++tally.killUnknown; break;
        case PickupState::notTaken: ++tally.notTaken; break;
        }
    }
    return tally;
}

void printSummary(std::FILE* out, const PickupReport& report, const PickupOptions& options)
{
    if (options.link.dryRun) {
        std::fprintf(out, "Dry run: %zu message(s) would be taken; nothing was read, stored or killed.\n",
                     report.outcomes.size());
    } else {
        const Tally tally = tallyOf(report.outcomes);
        std::fprintf(out,
                     "Summary: %zu taken, %zu already in the inbox, %zu taken elsewhere too, %zu stored but not killed, "
                     "%s%zu not taken.\n",
                     tally.taken, tally.alreadyInInbox, tally.takenElsewhere, tally.notKilled,
                     tally.killUnknown == 0 ? "" : (std::to_string(tally.killUnknown) + " stored, kill not known, ").c_str(),
                     tally.notTaken);
    }
    std::fflush(out);
}

// The received line of a message the inbox holds now, written before the
// message is killed on the board or reported: a message stored now, or
// one the inbox held already whose line an earlier run did not write. A
// line that cannot be written leaves the message on the board.
void logReceived(traffic::BoardActLog& log, const std::string& inbox, const ReadMessage& message,
                 const std::string& takenAt, StoreOutcome& outcome)
{
    if (!outcome.error.ok()) return;
    traffic::Entry entry = traffic::entryForRecordBytes(inboxRecord(message), traffic::received, inbox, takenAt, {});
    entry.boardNumber = std::to_string(message.number);
    entry.bid = message.bid;
    if (!traffic::logBoardAct(log, std::move(entry), outcome.decision == TakeDecision::killOnly))
        outcome.error = refusal("stored, but " + log.problem + "; left on the board");
}

// Lines for the inbox's messages an earlier pickup stored but was cut off
// before it logged them.
void logMissedPickups(traffic::BoardActLog& log, const std::string& inbox)
{
    std::string bytes;
    if (log.path.empty() || !traffic::readWholeFile(log.disk, inbox, bytes).ok()) return;
    (void)traffic::logMissedReceived(log, readMessageFile(std::string_view(bytes)), inbox);
}

bool allTaken(const PickupReport& report, bool dryRun)
{
    if (report.session.end != SessionEnd::loggedOff || !report.listingErrors.empty()) return false;
    return dryRun || std::all_of(report.outcomes.begin(), report.outcomes.end(),
                                 [](const PickupOutcome& outcome) { return isTaken(outcome.state); });
}

ExitStatus pickUpFromBoard(const PickupOptions& options, const FileEdge& disk, const std::optional<std::string>& password,
                           traffic::BoardActLog& log, std::FILE* out, std::FILE* err)
{
    StopSignals signals;
    ProgressLine progress;
    startSessionProgress(progress, "tarvo pickup", options.link, err);
    BoardLink link;
    if (Result r = openLinkShown(link, options.link, progress, &boardStopRequested); !r.ok()) {
        stopProgress(progress);
        std::fprintf(err, "tarvo: %s\n", connectError(r, options.link).c_str());
        return ExitStatus::failure;
    }
    InboxFiles inbox{disk, options.inbox, options.link.timeoutSeconds * 1000, &boardStopRequested, {}, {}, false};
    const std::string board = boardLogName(options.link);
    PickupPlan plan;
    plan.zips = options.zips;
    plan.keep = options.keep;
    plan.dryRun = options.link.dryRun;
    plan.areas = options.areas;
    const std::string inboxPath = traffic::absolutePath(options.inbox);
    if (!options.link.dryRun) logMissedPickups(log, options.inbox);
    plan.store = [&](const ReadMessage& message, const ListedMessage& listed) {
        const std::string takenAt = traffic::nowStamp();
        StoreOutcome outcome = storeInInbox(inbox, message, LogFacts{takenAt, board, listed.size});
        logReceived(log, inboxPath, message, takenAt, outcome);
        return outcome;
    };
    plan.onOutcome = [&](const PickupOutcome& outcome) {
        if (!options.link.quiet) printDecided(progress, out, messageLine(outcome.listed, outcomeText(outcome, options.keep)));
    };
    const BoardSettings settings{options.link.call, password, options.link.timeoutSeconds * 1000,
                                 options.link.verbose ? out : nullptr, &boardStopRequested, progressSteps(progress),
                                 options.link.board};
    const PickupReport report = runPickupSession(link, settings, plan);
    stopProgress(progress);
    closeInbox(inbox);
    if (report.outcomes.empty() && report.session.end == SessionEnd::loggedOff)
        std::fprintf(out, "Nothing to take for the zips given.\n");
    printSummary(out, report, options);
    for (const std::string& error : report.listingErrors) std::fprintf(err, "tarvo: the board would not list %s\n", error.c_str());
    if (const std::string error = sessionEndText(report.session, options.link, "pickup"); !error.empty())
        std::fprintf(err, "tarvo: %s\n", error.c_str());
    return allTaken(report, options.link.dryRun) ? ExitStatus::success : ExitStatus::failure;
}

// ELOOP when the inbox's log is a symbolic link.
Result refuseLinkedLog(const FileEdge& disk, const std::string& inbox)
{
    struct stat log {};
    const bool linked = lookUp(disk, inboxLogPathOf(inbox), Links::keep, log).ok() && S_ISLNK(log.st_mode);
    return linked ? linkNotFollowed() : Result{};
}

// The inbox is created when missing, so that the session lock can be
// taken on it: a second pickup (or a send) on the same file is refused at
// once, before it logs in. An inbox made here that nothing came to is
// removed again. Neither the inbox nor its log is followed through a
// symbolic link: one planted in a shared folder would send the traffic
// elsewhere.
ExitStatus withSessionLock(const PickupOptions& options, const FileEdge& disk, const std::function<ExitStatus()>& pickUp,
                           std::FILE* err)
{
    Result r = refuseLinkedLog(disk, options.inbox);
    const std::string refused = r.ok() ? options.inbox : inboxLogPathOf(options.inbox);
    struct stat before {};
    const bool existed = lookUp(disk, options.inbox, Links::keep, before).ok();
    if (r.ok()) {
        MessageStore created;
        created.followLinks = false;
        r = openMessageStore(created, disk, options.inbox);
        (void)closeMessageStore(created);
    }
    SessionLock lock;
    if (r.ok()) r = takeSessionLock(lock, disk, options.inbox);
    if (r.kind == ResultKind::busy) {
        std::fprintf(err, "tarvo pickup: %s is in use by another send or pickup; nothing was done\n",
                     printable(options.inbox).c_str());
        return ExitStatus::failure;
    }
    if (!r.ok()) {
        std::fprintf(err, "tarvo pickup: %s; nothing was done\n", failedTo(r, "open", refused).describe().c_str());
        // A name that can be no inbox is a wrong command line; an inbox
        // that cannot be written (another user's, a planted link) fails
        // the store.
        const bool noInbox = leadsToNoPlainFile(r);
        return noInbox ? ExitStatus::usage : ExitStatus::failure;
    }
    const ExitStatus status = pickUp();
    if (!existed) removeLockedFileIfEmpty(lock, options.inbox);
    releaseSessionLock(lock);
    return status;
}


}  // namespace

ExitStatus runPickupCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    static constexpr BoardCommandWords words{"tarvo pickup", pickupUsageText, pickupHelpText, ExitStatus::success, ExitStatus::usage};
    ParsedPickupOptions parsed;
    traffic::BoardActLog log;
    const auto parse = [&](const ParsedSettings& settings, const LinkOptions*& link) {
        parsed = parsePickupOptions(args, settings);
        link = &parsed.options.link;
        log.path = traffic::logPathFor(settingPath(settings, "log"));
        log.radioVia = settingValue(settings, "radio-via") == "yes";
        return parsed.error;
    };
    std::optional<std::string> password;
    if (const std::optional<ExitStatus> ended = beginBoardCommand(args, words, disk, parse, password, out, err)) return *ended;
    const PickupOptions& options = parsed.options;
    log.disk = disk;
    log.board = boardLogName(options.link);
    log.link = linkKindName(options.link);
    const auto pickUp = [&] { return pickUpFromBoard(options, disk, password, log, out, err); };
    // A dry run writes nothing, so it needs no lock and creates no inbox.
    return options.link.dryRun ? pickUp() : withSessionLock(options, disk, pickUp, err);
}
