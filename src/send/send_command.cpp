// The send command: the plan of what to send, the session, the move of
// what the board took, and the lines the operator reads.
#include "send/send_command.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "board/board_link.h"
#include "board/command_front.h"
#include "board/link_options.h"
#include "board/settings.h"
#include "board/stop_signals.h"
#include "edges/file_edge.h"
#include "edges/session_lock.h"
#include "radiogram/message_format.h"
#include "radiogram/text_rules.h"
#include "reading/message_reader.h"
#include "reading/message_rules.h"
#include "send/outbox.h"
#include "send/outgoing.h"
#include "send/send_options.h"
#include "send/send_plan.h"
#include "send/send_session.h"
#include "traffic/board_acts.h"
#include "traffic/traffic_file.h"

namespace {

// The exit statuses at its end are kept in step by hand with the values returned below: failure
// when a message was not delivered, usage when the file cannot be read or is the wrong kind of
// file.
constexpr const char* sendHelpText =
    "\n"
    "Delivers the messages of FILE to the bulletin board, one at a time, each\n"
    "confirmed by the board; messages with errors are held back. The delivered\n"
    "ones move to FILE.sent, the rest stay in FILE.\n"
    "\n"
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
    "  --verbose             also show the dialogue\n"
    "  --quiet               show only the summary\n"
    "  --dry-run             show what would be sent; connect to nothing\n"
    "\n"
    "Exit status: 0 all delivered, 1 not all, 2 wrong command line or file.\n";

// Where the line of each record goes: nowhere under --quiet, and around
// the status line while a session runs.
struct RecordLines {
    std::FILE* out;
    bool quiet = false;
    bool verbose = false;
    // Null when no session runs; printRecordLine then writes straight to `out`.
    ProgressLine* progress = nullptr;
};

std::string recordLine(const OutgoingRecord& record, const std::string& text)
{
    std::string line;
    appendRecordColumns(line, record);
    line += text;
    line += '\n';
    return line;
}

void printRecordLine(const RecordLines& lines, const OutgoingRecord& record, const std::string& text)
{
    if (lines.quiet) return;
    const std::string line = recordLine(record, text);
    if (lines.progress != nullptr) {
        printDecided(*lines.progress, lines.out, line);
        return;
    }
    std::fputs(line.c_str(), lines.out);
    // Output to a pipe or file is buffered in blocks, so without the flush a reader would see the
    // outcomes late and out of order with the error stream.
    std::fflush(lines.out);
}

// The board's own line that settled a record, shown only under --verbose:
// its words are the board's, and read like an error to most.
std::string boardLine(const RecordOutcome& outcome, bool verbose)
{
    // Empty when there is nothing to add, so that outcomeText can append it without a test.
    return verbose && !outcome.answer.empty() ? "; the board: " + outcome.answer : std::string();
}

// What became of a record, in the words scripts may read: "delivered as
// #102, bid K3X9Q2M7ZP0A", "already on the board, bid ...", "refused: ..."
std::string outcomeText(const OutgoingRecord& record, const RecordOutcome& outcome, bool verbose = false)
{
    // For a record not sent, refused or unconfirmed the answer is the reason and is shown in any
    // case. The other states that show an answer do so through boardLine, under --verbose.
    const std::string answer = outcome.answer.empty() ? std::string() : ": " + outcome.answer;
    const std::string bid = "bid " + printable(record.bid);
    switch (outcome.state) {
    case RecordState::heldBack: return std::string(heldBackWords) + record.heldBackWhy;
    case RecordState::notSent: return "not sent" + answer;
    // A board number of 0 means that none is known and leaves out the "as #" part. With number 102
    // and no route, the text is "delivered as #102, bid K3X9Q2M7ZP0A, no forwarding route".
    case RecordState::delivered: {
        std::string text = outcome.boardNumber > 0 ? "delivered as #" + std::to_string(outcome.boardNumber) + ", " + bid
                                                   : "delivered, " + bid;
        if (outcome.noRoute) text += ", no forwarding route";
        return text + boardLine(outcome, verbose);
    }
    case RecordState::alreadyHeld: return "already on the board, " + bid + boardLine(outcome, verbose);
    case RecordState::queued: return "queued, not proved: the board names no message; the next send proves it" +
                                   boardLine(outcome, verbose);
    case RecordState::held:
        return "held by the board for the sysop as #" + std::to_string(outcome.boardNumber) + ", " + bid +
               boardLine(outcome, verbose);
    // The new id shown here is worked out again, not read back from the file. It matches what
    // renamedRecords writes because both call alteredBid on the same record.bid.
    case RecordState::storedAltered: {
        std::string text = "stored altered: the board counts " + std::to_string(outcome.storedSize) + " bytes, " +
                           std::to_string(outcome.sentSize) + " were sent; ";
        text += outcome.killed ? "its copy #" + std::to_string(outcome.boardNumber) + " was killed"
                               : "its copy #" + std::to_string(outcome.boardNumber) + " is not killed";
        return text + "; it stays with the new id " + printable(alteredBid(record.bid));
    }
    case RecordState::refused: return (outcome.outOfStep ? "refused, out of step with the board" : "refused") + answer;
    case RecordState::unconfirmed:
        return (outcome.outOfStep ? "not confirmed, out of step with the board" : "not confirmed") +
               (answer.empty() ? std::string(": link lost") : answer);
    }
    // The switch has no default, so that a compiler can warn when a RecordState is added without
    // its words here.
    return {};
}

// What a send would do, record by record as the file is read.
ExitStatus runDryRun(const SendOptions& options, std::string_view bytes, std::FILE* out)
{
    const LinkOptions& link = options.link;
    if (namesLink(link))
        std::fprintf(out, "Would connect to %s as %s\n", boardName(link).c_str(),
                     link.call.empty() ? "(no call sign given)" : link.call.c_str());
    // printDryRunPlan prints the lines of the records and counts them as it goes; tally.records
    // includes those held back. Three records with one held back are reported as 2 to be sent and
    // 1 held back.
    const DryRunTally tally = printDryRunPlan(bytes, link.quiet, out);
    std::fprintf(out, "Dry run: %zu message(s) would be sent, %zu held back; nothing was sent or changed.\n",
                 tally.records - tally.heldBack, tally.heldBack);
    // A held-back message makes the dry run fail, so that a script can test a file before sending
    // it.
    return tally.heldBack > 0 ? ExitStatus::failure : ExitStatus::success;
}

// tallyOf raises one count for each outcome, so the fields add up to the number of records;
// sendToBoard relies on this to tell whether everything was delivered.
struct Tally {
    std::size_t delivered = 0, alreadyHeld = 0, refused = 0, unconfirmed = 0, notSent = 0, heldBack = 0;
    std::size_t queued = 0, altered = 0, held = 0;
};

Tally tallyOf(const std::vector<RecordOutcome>& outcomes)
{
    Tally tally;
    for (const RecordOutcome& outcome : outcomes) {
        switch (outcome.state) {
        case RecordState::delivered: ++tally.delivered; break;
        case RecordState::alreadyHeld: ++tally.alreadyHeld; break;
        case RecordState::refused: ++tally.refused; break;
        case RecordState::unconfirmed: ++tally.unconfirmed; break;
        case RecordState::notSent: ++tally.notSent; break;
        case RecordState::heldBack: ++tally.heldBack; break;
        case RecordState::queued: ++tally.queued; break;
        case RecordState::storedAltered: ++tally.altered; break;
        case RecordState::held: ++tally.held; break;
        }
    }
    return tally;
}

void printSummary(std::FILE* out, const Tally& tally, const OutboxResult& moved, const std::string& target)
{
    std::fprintf(out,
                 "Summary: %zu delivered, %zu already on the board, %zu refused, %zu not confirmed, %zu not sent, "
                 "%zu held back.\n",
                 tally.delivered, tally.alreadyHeld, tally.refused, tally.unconfirmed, tally.notSent, tally.heldBack);
    // These outcomes get a line of their own, and only when there are any, so that the summary
    // line keeps its form.
    if (tally.queued + tally.altered + tally.held > 0)
        std::fprintf(out, "Also: %zu queued, not proved; %zu stored altered; %zu held by the board.\n", tally.queued,
                     tally.altered, tally.held);
    // Left out when the move failed, since the counts would then describe a move that was not
    // completed; sendToBoard reports that failure on the error stream. The names come from the
    // target, because the archive lies beside the real file and not beside a link to it.
    if (moved.status.ok() && moved.moved > 0)
        std::fprintf(out, "%zu moved to %s; %zu left in %s.\n", moved.moved, printable(archivePathOf(target)).c_str(),
                     moved.kept, printable(target).c_str());
    std::fflush(out);
}

// `records` and `outcomes` run in parallel by index, so `outcomes` must have an entry for each
// record. The bytes are handed on, not positions, because commitDelivered reads the file again and
// positions may have shifted by then.
std::vector<std::string> deliveredBytes(const std::vector<OutgoingRecord>& records, const std::vector<RecordOutcome>& outcomes)
{
    std::vector<std::string> delivered;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (isDelivered(outcomes[i].state)) delivered.emplace_back(records[i].bytes);
    return delivered;
}

// The records the board stored altered stay with a new id, so that their
// resend is not answered by the id of the altered copy.
std::vector<RecordChange> renamedRecords(const std::vector<OutgoingRecord>& records, const std::vector<RecordOutcome>& outcomes)
{
    // A record without an id of its own was sent with a derived one, say K3X9Q2M7ZP0A. It is
    // written back with "$K3X9Q2M7ZP-1" on its send line, and the next run finds that id there and
    // uses it instead of deriving one from the bytes.
    std::vector<RecordChange> changed;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (outcomes[i].state == RecordState::storedAltered)
            changed.push_back({std::string(records[i].bytes), recordWithBid(records[i], alteredBid(records[i].bid))});
    return changed;
}

// Prints the record lines from `from` on, as they stand in `outcomes`.
void printRecordsFrom(const RecordLines& lines, const std::vector<OutgoingRecord>& records,
                      const std::vector<RecordOutcome>& outcomes, std::size_t from)
{
    for (std::size_t i = from; i < records.size(); ++i)
        printRecordLine(lines, records[i], outcomeText(records[i], outcomes[i], lines.verbose));
}

// Gives the records the outcomes they have when no session took place, so that they can be printed
// by the same path as after one. `why` goes only to records that could have been sent; a held-back
// record carries its own reason in heldBackWhy.
std::vector<RecordOutcome> outcomesBeforeTheSession(const std::vector<OutgoingRecord>& records, const std::string& why)
{
    std::vector<RecordOutcome> outcomes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].heldBack) outcomes[i].state = RecordState::heldBack;
        else outcomes[i].answer = why;
    }
    return outcomes;
}

std::string storeErrorText(const Result& status)
{
    // The wait that can run out here is the one for a file's lock, so it is worded as that and not
    // as a general timeout.
    if (status.kind == ResultKind::timedOut) return "it stays locked by another program";
    return status.reason();
}

// The line for a record's outcome, before the outcome is printed: a
// confirmed message, or one the board held already whose line an earlier
// run did not write.
void logOutcome(traffic::BoardActLog& log, const std::string& target, const OutgoingRecord& record,
                const RecordOutcome& outcome)
{
    // The traffic log takes only what the board has; a record that was refused, queued or altered
    // gets no line.
    if (!isDelivered(outcome.state)) return;
    traffic::Entry entry =
        traffic::entryForRecordBytes(record.bytes, traffic::sent, traffic::absolutePath(target), traffic::nowStamp(), {});
    if (outcome.boardNumber > 0) entry.boardNumber = std::to_string(outcome.boardNumber);
    // Set from the record, because a derived id stands on the line that was sent but not in the
    // record's bytes from which the entry is made.
    entry.bid = record.bid;
    (void)traffic::logBoardAct(log, std::move(entry), outcome.state == RecordState::alreadyHeld);
}

// Once the session has run, no step returns early: the board may hold messages by then, so the
// log, the record lines and the move must all be seen to, however the session ended. Failures
// after that point are collected in `failed` and each gets its own line.
ExitStatus sendToBoard(const SendOptions& options, const FileEdge& disk, const std::string& target,
                       const std::vector<OutgoingRecord>& records, const std::optional<std::string>& password,
                       traffic::BoardActLog& log, std::FILE* out, std::FILE* err)
{
    ProgressLine progress;
    startSessionProgress(progress, "tarvo send", options.link, err);
    const RecordLines lines{out, options.link.quiet, options.link.verbose, &progress};
    BoardLink link;
    // Nothing has reached the board when the link cannot be opened, so there is nothing to log or
    // move; each record is still listed, with the reason.
    if (Result r = openLinkShown(link, options.link, progress, &boardStopRequested); !r.ok()) {
        stopProgress(progress);
        printRecordsFrom(lines, records, outcomesBeforeTheSession(records, "cannot connect"), 0);
        std::fprintf(err, "tarvo: %s\n", connectError(r, options.link).c_str());
        return ExitStatus::failure;
    }
    // How many records, counted from the start of the file, already have their line; the loops
    // after the session begin here.
    std::size_t printed = 0;
    SessionSettings settings{{options.link.call, password, options.link.timeoutSeconds * 1000,
                              options.link.verbose ? out : nullptr, &boardStopRequested, progressSteps(progress),
                              options.link.board},
                             [&](const OutgoingRecord& record, const RecordOutcome& outcome) {
                                 // Logged before it is printed, so that an outcome the operator
                                 // has seen has been through the log first.
                                 logOutcome(log, target, record, outcome);
                                 printRecordLine(lines, record, outcomeText(record, outcome, lines.verbose));
                                 // The index is taken from the address, so the session must pass a
                                 // reference to an element of `records`, not a copy, and must
                                 // report in file order. After the record at index 2, `printed` is
                                 // 3.
                                 printed = static_cast<std::size_t>(&record - records.data()) + 1;
                             }};
    std::vector<RecordOutcome> outcomes;
    const SessionReport report = runBoardSession(link, records, settings, outcomes);
    stopProgress(progress);
    // Takes care of the records the session ended without reporting. With five records and the
    // link lost after the third was reported, those at index 3 and 4 are logged here and printed
    // by the next call.
    for (std::size_t i = printed; i < records.size(); ++i) logOutcome(log, target, records[i], outcomes[i]);
    printRecordsFrom(lines, records, outcomes, printed);
    // Done whatever the session's end was, because messages confirmed before a lost link must
    // still leave the file. The views in `records` are copied into strings for this call.
    const OutboxResult moved = commitDelivered(disk, target, deliveredBytes(records, outcomes),
                                               options.link.timeoutSeconds * 1000, &boardStopRequested,
                                               renamedRecords(records, outcomes));
    const Tally tally = tallyOf(outcomes);
    printSummary(out, tally, moved, target);
    bool failed = false;
    if (const std::string error = sessionEndText(report, options.link); !error.empty()) {
        std::fprintf(err, "tarvo: %s\n", error.c_str());
        failed = true;
    }
    // The messages then stay in the file, and a resend does no harm: the same bytes give the same
    // id, and the board answers that it has it already.
    if (!moved.status.ok()) {
        std::fprintf(err,
                     "tarvo: the board took %zu message(s), but the %s could not be updated: %s; they stay in %s "
                     "and their ids keep the board from taking them twice\n",
                     tally.delivered + tally.alreadyHeld, moved.failedStep, storeErrorText(moved.status).c_str(),
                     printable(target).c_str());
        failed = true;
    }
    // The logging calls do not stop a send, and their results are dropped where they are made; the
    // problem kept in `log` is reported once, here, and makes the exit status a failure.
    if (!log.problem.empty()) {
        std::fprintf(err, "tarvo send: %s\n", log.problem.c_str());
        failed = true;
    }
    // Any other outcome counts against success, also queued, held or stored altered. With four
    // delivered, one already held and one queued, 5 is not 6 and the status is failure.
    const bool allDelivered = tally.delivered + tally.alreadyHeld == records.size();
    return failed || !allDelivered ? ExitStatus::failure : ExitStatus::success;
}

// `name` without `ending`; empty when it does not end so.
std::string withoutEnding(const std::string& name, std::string_view ending)
{
    // The test is `<=` because a name that is nothing but the ending has no name left before it.
    if (name.size() <= ending.size() || !name.ends_with(ending)) return {};
    return name.substr(0, name.size() - ending.size());
}

// An archive named for sending (one tab away from its message file) would
// report every message as on the board already and move them on into an
// archive of the archive.
bool refuseArchive(const FileEdge& disk, const std::string& file, std::FILE* err)
{
    const std::string messageFile = withoutEnding(file, sentArchiveSuffix);
    struct stat info {};
    // The ending alone does not decide: a file named NAME.sent is refused only when NAME exists
    // beside it, so a message file that merely has such a name can still be sent.
    if (messageFile.empty() || !lookUp(disk, messageFile, Links::follow, info).ok()) return false;
    std::fprintf(err, "tarvo send: %s is the archive of what %s delivered: send %s instead\n", printable(file).c_str(),
                 printable(messageFile).c_str(), printable(messageFile).c_str());
    return true;
}

// A busy session lock is a passing state and gives failure, so that a script can try again; any
// other trouble with the lock counts as a file that cannot be used and gives usage.
ExitStatus reportLockFailure(const Result& r, const std::string& target, std::FILE* err)
{
    if (r.kind == ResultKind::busy) {
        std::fprintf(err, "tarvo send: %s is in use by another send or pickup; nothing was done\n", printable(target).c_str());
        return ExitStatus::failure;
    }
    std::fprintf(err, "tarvo send: %s\n", failedTo(r, "read", target).describe().c_str());
    return ExitStatus::usage;
}

// Under the session lock: the file read and planned, and sent.
ExitStatus sendFile(const SendOptions& options, const FileEdge& disk, const std::string& target, int waitMs,
                    const std::optional<std::string>& password, traffic::BoardActLog& log, std::FILE* out,
                    std::FILE* err)
{
    // The records planned below are views into this buffer, so it must stay in place until
    // sendToBoard has returned.
    FileBytes file;
    // The file's own lock covers just the read, so another program can change the file during a
    // long session. That is why commitDelivered locks and reads it again instead of using these
    // bytes.
    if (Result r = readLockedMessageFile(disk, target, file, waitMs, &boardStopRequested); !r.ok()) {
        // A lock that was not released in time, or a signal during the wait, says nothing against
        // the file, so the status is failure; other errors mean that it cannot be read and give
        // usage.
        if (r.kind == ResultKind::timedOut || r.kind == ResultKind::interrupted) {
            std::fprintf(err, "tarvo send: %s: %s; nothing was sent or changed\n", printable(target).c_str(),
                         r.kind == ResultKind::interrupted ? "interrupted while it was locked by another program"
                                                           : "locked by another program for the whole time limit");
            return ExitStatus::failure;
        }
        std::fprintf(err, "tarvo send: %s\n", failedTo(r, "read", target).describe().c_str());
        return ExitStatus::usage;
    }
    const std::string_view bytes = file.view();
    // Told by the content, not by the name, and ahead of the dry run, so that a dry run refuses
    // such a file too. The name only helps to suggest the inbox; when it lacks the usual ending,
    // the message says "its inbox".
    if (isInboxLog(bytes)) {
        const std::string inbox = withoutEnding(options.file, inboxLogSuffix);
        std::fprintf(err, "tarvo send: %s is the log of a pickup, not a message file: send %s instead\n",
                     printable(options.file).c_str(), inbox.empty() ? "its inbox" : printable(inbox).c_str());
        return ExitStatus::usage;
    }
    // The dry run must leave here, before the steps that write: logging missed messages, removing
    // stale temporary files, and sending. It also holds no session lock, which
    // clearStaleTemporaries needs.
    if (options.link.dryRun) return runDryRun(options, bytes, out);
    const std::vector<OutgoingRecord> records = planFileRecords(bytes);
    // The station's own messages an editor saved but was cut off before it logged.
    (void)traffic::logMissedOriginated(log, bytes, {options.link.call, {}},
                                       traffic::absolutePath(target));
    // Checked before connecting. Otherwise the board could take messages that could then not be
    // moved to the archive.
    if (Result r = checkArchive(disk, target); !r.ok()) {
        std::fprintf(err, "tarvo send: %s cannot take the delivered messages: %s; nothing was sent\n",
                     printable(archivePathOf(target)).c_str(), storeErrorText(r).c_str());
        return ExitStatus::usage;
    }
    // Allowed here because the session lock is held, so no other rewrite is using such a file.
    // What is kept does not stop the send.
    for (const std::string& left : clearStaleTemporaries(disk, target, bytes))
        std::fprintf(err, "tarvo send: %s is left from a cut-off rewrite and holds messages that are in neither %s nor "
                          "its archive: it is kept for you to look at\n",
                     printable(left).c_str(), printable(target).c_str());
    const bool anyToSend = std::any_of(records.begin(), records.end(), [](const OutgoingRecord& r) { return !r.heldBack; });
    // An empty file must be tested for first: any_of gives false for it as well, and it would be
    // reported as a file full of errors and end in failure instead of success.
    if (records.empty()) {
        std::fprintf(out, "Nothing to send: %s holds no messages.\n", printable(options.file).c_str());
        return ExitStatus::success;
    }
    if (!anyToSend) {
        // No reason is passed, because every record here is held back and prints its own. The
        // lines go straight to `out`, as no session and no status line exist.
        printRecordsFrom({out, options.link.quiet}, records, outcomesBeforeTheSession(records, {}), 0);
        std::fprintf(out, "Nothing to send: every message in %s has an error.\n", printable(options.file).c_str());
        return ExitStatus::failure;
    }
    return sendToBoard(options, disk, target, records, password, log, out, err);
}


}  // namespace

// Settles options and password first, then takes the session lock, and leaves the rest to
// sendFile. The log is filled in along the way and handed down by reference, so that a problem met
// in any step is still known at the end.
ExitStatus runSendCommand(std::span<const char* const> args, const FileEdge& disk, std::FILE* out, std::FILE* err)
{
    static constexpr BoardCommandWords words{"tarvo send", sendUsageText, sendHelpText, ExitStatus::success, ExitStatus::usage};
    ParsedSendOptions parsed;
    traffic::BoardActLog log;
    // beginBoardCommand calls this back with the settings it has read. `link` is left pointing
    // into `parsed`, which therefore has to outlive that call. The log's path and radio setting
    // are taken here because the settings are not at hand later.
    const auto parse = [&](const ParsedSettings& settings, const LinkOptions*& link) {
        parsed = parseSendOptions(args, settings);
        link = &parsed.options.link;
        log.path = traffic::logPathFor(settingPath(settings, "log"));
        log.radioVia = settingValue(settings, "radio-via") == "yes";
        return parsed.error;
    };
    std::optional<std::string> password;
    // A value here means that the command is over already, and it is the exit status to return.
    if (const std::optional<ExitStatus> ended = beginBoardCommand(args, words, disk, parse, password, out, err)) return *ended;
    const SendOptions& options = parsed.options;
    // Tested on the name as typed and before any lock is taken, so a refused file is left alone.
    if (refuseArchive(disk, options.file, err)) return ExitStatus::usage;
    log.disk = disk;
    log.board = boardLogName(options.link);
    log.link = linkKindName(options.link);
    // A dry run changes nothing: a signal may end it as it comes.
    std::optional<StopSignals> signals;
    // Kept in an optional of the function's scope, so that it lasts through the session and the
    // move that follows it.
    if (!options.link.dryRun) signals.emplace();
    // Resolved once, and used for the lock, the read, the archive and the move alike. A file
    // reached through a symbolic link and by its own name thus gives the same target, and two
    // sends of it meet at the same session lock.
    const std::string target = messageFileTarget(disk, options.file);
    const int waitMs = options.link.timeoutSeconds * 1000;
    SessionLock lock;
    // Taken before the file is read and kept until the move is done; otherwise two sends could
    // plan the same messages and both deliver them.
    if (!options.link.dryRun)
        if (Result r = takeSessionLock(lock, disk, target); !r.ok()) return reportLockFailure(r, target, err);
    const ExitStatus status = sendFile(options, disk, target, waitMs, password, log, out, err);
    // sendFile has many ways out, and all of them come back through here.
    releaseSessionLock(lock);
    return status;
}
