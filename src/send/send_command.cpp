// The send command: the plan of what to send, the session, the move of
// what the board took, and the lines the operator reads.
#include "send/send_command.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <vector>

#include "check/message_reader.h"
#include "check/text_rules.h"
#include "board/board_link.h"
#include "board/link_options.h"
#include "send/outbox.h"
#include "send/outgoing.h"
#include "send/send_options.h"
#include "send/send_session.h"

namespace {

constexpr const char* sendHelpText =
    "\n"
    "Delivers the messages of FILE to the bulletin board, one at a time, each\n"
    "confirmed by the board; messages with errors are held back. The delivered\n"
    "ones move to FILE.sent, the rest stay in FILE.\n"
    "\n"
    "  --bbs HOST[:PORT]     telnet to the board (port 23 when none is given)\n"
    "  --via COMMAND         use the command's input and output as the link\n"
    "  --call CALL           the call sign to log in with\n"
    "  --password-file PATH  the password, where the board asks for one (else\n"
    "                        the environment variable TARVO_BBS_PASSWORD)\n"
    "  --timeout SECONDS     the longest wait for each answer (120)\n"
    "  --verbose             also show the dialogue\n"
    "  --dry-run             show what would be sent; connect to nothing\n"
    "\n"
    "Exit status: 0 all delivered, 1 not all, 2 wrong command line or file.\n";

std::string_view shownOr(std::string_view text, std::string_view otherwise) { return text.empty() ? otherwise : text; }

void printRecordLine(std::FILE* out, const OutgoingRecord& record, const std::string& text)
{
    std::fprintf(out, "%-5s %-6s %-3s %s\n", printable(shownOr(record.number, "-"), 5).c_str(),
                 printable(shownOr(record.zip, "-"), 6).c_str(), printable(shownOr(record.state, "-"), 3).c_str(),
                 text.c_str());
    std::fflush(out);
}

std::string outcomeText(const OutgoingRecord& record, const RecordOutcome& outcome)
{
    const std::string answer = outcome.answer.empty() ? std::string() : ": " + outcome.answer;
    switch (outcome.state) {
    case RecordState::heldBack: return "held back, " + record.heldBackWhy;
    case RecordState::notSent: return "not sent";
    case RecordState::delivered: {
        std::string text = "delivered";
        if (outcome.boardNumber > 0) text += ", board message " + std::to_string(outcome.boardNumber);
        if (outcome.noRoute) text += ", no forwarding route";
        return text + answer;
    }
    case RecordState::alreadyHeld: return "already on the board (id " + printable(record.bid) + ")" + answer;
    case RecordState::refused: return "refused" + answer;
    case RecordState::unconfirmed: return "not confirmed" + (answer.empty() ? std::string(": link lost") : answer);
    }
    return {};
}

RecordOutcome heldBackOutcome()
{
    RecordOutcome outcome;
    outcome.state = RecordState::heldBack;
    return outcome;
}

void printHeldBack(std::FILE* out, const std::vector<OutgoingRecord>& records)
{
    for (const OutgoingRecord& record : records)
        if (record.heldBack) printRecordLine(out, record, outcomeText(record, heldBackOutcome()));
}

int runDryRun(const SendOptions& options, const std::vector<OutgoingRecord>& records, std::FILE* out)
{
    const LinkOptions& link = options.link;
    if (link.haveBbs || link.haveVia)
        std::fprintf(out, "Would connect to %s as %s\n", boardName(link).c_str(),
                     link.call.empty() ? "(no call sign given)" : link.call.c_str());
    std::size_t held = 0;
    for (const OutgoingRecord& record : records) {
        if (record.heldBack) {
            ++held;
            printRecordLine(out, record, outcomeText(record, heldBackOutcome()));
            continue;
        }
        printRecordLine(out, record, "would be sent with id " + record.bid + ":");
        std::fprintf(out, "  > %s\n  > %s\n", printable(record.sendLine).c_str(), printable(record.subject).c_str());
        for (const std::string_view line : record.body) std::fprintf(out, "  > %s\n", printable(line).c_str());
        std::fprintf(out, "  > %s\n", printable(record.endLine).c_str());
    }
    if (records.size() > held) std::fprintf(out, "  > B\n");
    std::fprintf(out, "Dry run: %zu message(s) would be sent, %zu held back; nothing was sent or changed.\n",
                 records.size() - held, held);
    return held > 0 ? sendIncomplete : sendAllDelivered;
}

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// SIGINT, SIGTERM and SIGHUP end the session cleanly (what the board
// took is still moved); SIGPIPE would otherwise end the program.
struct StopSignals {
    struct sigaction saved[4] {};
    static constexpr int numbers[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    StopSignals()
    {
        stopRequested = 0;
        for (int i = 0; i < 4; ++i) {
            struct sigaction action {};
            action.sa_handler = numbers[i] == SIGPIPE ? SIG_IGN : requestStop;
            sigemptyset(&action.sa_mask);
            sigaction(numbers[i], &action, &saved[i]);
        }
    }
    ~StopSignals()
    {
        for (int i = 0; i < 4; ++i) sigaction(numbers[i], &saved[i], nullptr);
    }
};

struct Tally {
    std::size_t delivered = 0, alreadyHeld = 0, refused = 0, unconfirmed = 0, notSent = 0, heldBack = 0;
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
        }
    }
    return tally;
}

void printSummary(std::FILE* out, const Tally& tally, const OutboxResult& moved, const SendOptions& options)
{
    std::fprintf(out,
                 "Summary: %zu delivered, %zu already on the board, %zu refused, %zu not confirmed, %zu not sent, "
                 "%zu held back.\n",
                 tally.delivered, tally.alreadyHeld, tally.refused, tally.unconfirmed, tally.notSent, tally.heldBack);
    if (moved.status.ok() && moved.moved > 0)
        std::fprintf(out, "%zu moved to %s; %zu left in %s.\n", moved.moved, printable(archivePathOf(options.file)).c_str(),
                     moved.kept, printable(options.file).c_str());
    std::fflush(out);
}

std::vector<std::string> deliveredBytes(const std::vector<OutgoingRecord>& records, const std::vector<RecordOutcome>& outcomes)
{
    std::vector<std::string> delivered;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (isDelivered(outcomes[i].state)) delivered.emplace_back(records[i].bytes);
    return delivered;
}

int sendToBoard(const SendOptions& options, const std::vector<OutgoingRecord>& records,
                const std::optional<std::string>& password, std::FILE* out, std::FILE* err)
{
    StopSignals signals;
    BoardLink link;
    if (LinkResult r = openBoardLink(link, options.link, &stopRequested); !r.ok()) {
        std::fprintf(err, "tarvo: %s\n", connectError(r, options.link).c_str());
        return sendIncomplete;
    }
    SessionSettings settings{{options.link.call, password, options.link.timeoutSeconds * 1000,
                              options.link.verbose ? out : nullptr, &stopRequested},
                             [out](const OutgoingRecord& record, const RecordOutcome& outcome) {
                                 printRecordLine(out, record, outcomeText(record, outcome));
                             }};
    std::vector<RecordOutcome> outcomes;
    const SessionReport report = runBoardSession(link, records, settings, outcomes);
    const OutboxResult moved = commitDelivered(options.file, deliveredBytes(records, outcomes));
    const Tally tally = tallyOf(outcomes);
    printSummary(out, tally, moved, options);
    bool failed = false;
    if (const std::string error = sessionEndText(report, options.link); !error.empty()) {
        std::fprintf(err, "tarvo: %s\n", error.c_str());
        failed = true;
    }
    if (!moved.status.ok()) {
        std::fprintf(err,
                     "tarvo: the board took %zu message(s), but the %s could not be updated: %s; they stay in %s "
                     "and their ids keep the board from taking them twice\n",
                     tally.delivered + tally.alreadyHeld, moved.failedStep, std::strerror(moved.status.error),
                     printable(options.file).c_str());
        failed = true;
    }
    const bool allDelivered = tally.delivered + tally.alreadyHeld == records.size();
    return failed || !allDelivered ? sendIncomplete : sendAllDelivered;
}

// A process that holds the password writes no core file (which would keep
// a copy of it on disk) and cannot be traced by its user's other programs.
void keepOutOfCoreFiles() { (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

}  // namespace

int runSendCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err)
{
    if (std::any_of(args.begin(), args.end(), [](const char* arg) { return std::string_view(arg) == "--help"; })) {
        std::fprintf(out, "%s%s", sendUsageText, sendHelpText);
        return sendAllDelivered;
    }
    ParsedSettings settings;
    if (const std::string error = loadSettings(settings); !error.empty()) {
        std::fprintf(err, "tarvo send: %s\n", error.c_str());
        return sendUsageOrRead;
    }
    const ParsedSendOptions parsed = parseSendOptions(args, settings);
    if (!parsed.error.empty()) {
        std::fprintf(err, "tarvo send: %s\n%s", parsed.error.c_str(), sendUsageText);
        return sendUsageOrRead;
    }
    const SendOptions& options = parsed.options;
    std::optional<std::string> password;
    if (const std::string error = readPassword(options.link, password); !error.empty()) {
        std::fprintf(err, "tarvo send: %s\n", error.c_str());
        return sendUsageOrRead;
    }
    if (password) keepOutOfCoreFiles();
    std::string bytes;
    if (StoreResult r = readLockedMessageFile(options.file, bytes); !r.ok()) {
        std::fprintf(err, "tarvo send: cannot read %s: %s\n", printable(options.file).c_str(), std::strerror(r.error));
        return sendUsageOrRead;
    }
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    const std::vector<OutgoingRecord> records = planOutgoing(view, bytes, checkMessageFile(view));
    if (options.link.dryRun) return runDryRun(options, records, out);
    printHeldBack(out, records);
    const bool anyToSend = std::any_of(records.begin(), records.end(), [](const OutgoingRecord& r) { return !r.heldBack; });
    if (records.empty()) {
        std::fprintf(out, "Nothing to send: %s holds no messages.\n", printable(options.file).c_str());
        return sendAllDelivered;
    }
    if (!anyToSend) {
        std::fprintf(out, "Nothing to send: every message in %s has an error.\n", printable(options.file).c_str());
        return sendIncomplete;
    }
    return sendToBoard(options, records, password, out, err);
}
