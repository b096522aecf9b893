// The send command: its options, the plan of what to send, the session,
// the move of what the board took, and the lines the operator reads.
#include "send/send_command.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "check/message_reader.h"
#include "check/text_rules.h"
#include "send/board_link.h"
#include "send/outbox.h"
#include "send/outgoing.h"
#include "send/send_session.h"

namespace {

constexpr int defaultTimeoutSeconds = 120;
constexpr int maxTimeoutSeconds = 86400;
constexpr std::size_t maxCallLength = 10;
constexpr const char* passwordVariable = "TARVO_BBS_PASSWORD";

struct SendOptions {
    std::string file;
    bool haveBbs = false;
    std::string host;
    std::string port = "23";
    bool haveVia = false;
    std::string via;
    std::string call;
    std::string passwordFile;
    int timeoutSeconds = defaultTimeoutSeconds;
    bool verbose = false;
    bool dryRun = false;
};

struct Parsed {
    SendOptions options;
    std::string error;   // empty when the command line is right
};

bool isCallCharacter(char ch) { return isDigit(ch) || isLetter(ch) || ch == '-' || ch == '/'; }

bool parseCall(std::string_view text, std::string& call)
{
    if (text.empty() || text.size() > maxCallLength) return false;
    call.clear();
    for (const char ch : text) {
        if (!isCallCharacter(ch)) return false;
        call += upper(ch);
    }
    return true;
}

bool parsePort(std::string_view text)
{
    const std::optional<int> port = parseSmallNumber(text);
    return port && *port >= 1 && *port <= 65535;
}

// HOST, HOST:PORT, [ADDRESS]:PORT or a bare IPv6 address.
bool parseBoardAddress(std::string_view text, SendOptions& options)
{
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && (!rest.starts_with(':') || rest.size() == 1)) return false;
        if (!rest.empty()) port = rest.substr(1);
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos &&
                                                         text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) return false;
    }
    if (host.empty() || (!port.empty() && !parsePort(port))) return false;
    for (const char ch : host)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == 0x7F) return false;
    options.host = std::string(host);
    if (!port.empty()) options.port = std::string(port);
    return true;
}

bool isPasswordOption(std::string_view name)
{
    return name == "--password" || name == "--pass" || name == "--passwd" || name == "-p";
}

// Sets option `name` to `value`; an error text, or empty.
std::string setOption(SendOptions& options, std::string_view name, std::string_view value)
{
    if (name == "--bbs") {
        options.haveBbs = true;
        if (!parseBoardAddress(value, options)) return "--bbs takes HOST or HOST:PORT, not " + printable(value);
    } else if (name == "--via") {
        options.haveVia = true;
        options.via = std::string(value);
        if (options.via.empty()) return "--via takes a command";
    } else if (name == "--call") {
        if (!parseCall(value, options.call)) return "--call takes a call sign (letters, figures, - and /), not " + printable(value);
    } else if (name == "--password-file") {
        options.passwordFile = std::string(value);
    } else if (name == "--timeout") {
        const std::optional<int> seconds = parseSmallNumber(value);
        if (!seconds || *seconds < 1 || *seconds > maxTimeoutSeconds)
            return "--timeout takes a number of seconds from 1 to 86400, not " + printable(value);
        options.timeoutSeconds = *seconds;
    } else {
        return "unknown option " + printable(name);
    }
    return {};
}

bool takesValue(std::string_view name)
{
    return name == "--bbs" || name == "--via" || name == "--call" || name == "--password-file" || name == "--timeout";
}

std::string checkCombination(const SendOptions& options)
{
    if (options.file.empty()) return "no message file given";
    if (options.haveBbs && options.haveVia) return "give --bbs or --via, not both";
    if (options.dryRun) return {};
    if (!options.haveBbs && !options.haveVia) return "give the board with --bbs HOST[:PORT] or --via COMMAND";
    if (options.call.empty()) return "give your call sign with --call CALL";
    return {};
}

Parsed parseSendOptions(std::span<const char* const> args)
{
    Parsed parsed;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const std::string_view word = args[i];
        const std::size_t equals = word.find('=');
        const std::string_view name = word.starts_with("--") ? word.substr(0, equals) : word;
        if (isPasswordOption(name)) {
            parsed.error = "a password on the command line is refused (other users can see it): "
                           "use --password-file PATH or the environment variable TARVO_BBS_PASSWORD";
        } else if (word == "--verbose" || word == "-v") {
            parsed.options.verbose = true;
        } else if (word == "--dry-run" || word == "-n") {
            parsed.options.dryRun = true;
        } else if (takesValue(name)) {
            if (equals == std::string_view::npos && i + 1 == args.size()) parsed.error = printable(name) + " needs a value";
            else parsed.error = setOption(parsed.options, name, equals == std::string_view::npos ? args[++i] : word.substr(equals + 1));
        } else if (word.starts_with('-') && word.size() > 1) {
            parsed.error = "unknown option " + printable(word);
        } else if (parsed.options.file.empty()) {
            parsed.options.file = std::string(word);
        } else {
            parsed.error = "only one message file can be sent at a time";
        }
    }
    if (parsed.error.empty()) parsed.error = checkCombination(parsed.options);
    return parsed;
}

bool hasControlBytes(std::string_view text)
{
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
    return false;
}

// The password from the file named, or the environment; an error text, or empty.
std::string readPassword(const SendOptions& options, std::optional<std::string>& password)
{
    if (options.passwordFile.empty()) {
        const char* fromEnvironment = std::getenv(passwordVariable);
        if (fromEnvironment != nullptr && *fromEnvironment != '\0') password = fromEnvironment;
    } else {
        std::ifstream in(options.passwordFile, std::ios::binary);
        std::string line;
        if (!in || !std::getline(in, line))
            return "cannot read the password file " + printable(options.passwordFile) + ": " + std::strerror(errno);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        password = line;
    }
    if (password && hasControlBytes(*password)) return "the password holds a control byte";
    return {};
}

std::string boardName(const SendOptions& options)
{
    if (options.haveVia) return "the command \"" + printable(options.via) + "\"";
    const bool v6 = options.host.find(':') != std::string::npos;
    return printable(v6 ? "[" + options.host + "]" : options.host) + ":" + options.port;
}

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
    if (options.haveBbs || options.haveVia)
        std::fprintf(out, "Would connect to %s as %s\n", boardName(options).c_str(),
                     options.call.empty() ? "(no call sign given)" : options.call.c_str());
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

std::string sessionError(const SessionReport& report, const SendOptions& options)
{
    const std::string detail = report.detail.empty() ? std::string() : ": " + report.detail;
    switch (report.end) {
    case SessionEnd::loggedOff: return {};
    case SessionEnd::loginRefused: return "login refused by " + boardName(options) + detail;
    case SessionEnd::passwordMissing:
        return "the board asks for a password: give it with --password-file PATH or in TARVO_BBS_PASSWORD";
    case SessionEnd::linkLost: return "the link to " + boardName(options) + " was lost";
    case SessionEnd::timedOut:
        return "timed out: the board did not answer for " + std::to_string(options.timeoutSeconds) + " seconds";
    case SessionEnd::interrupted: return "interrupted";
    case SessionEnd::failed: return "the link to " + boardName(options) + " failed" + detail;
    }
    return {};
}

std::string connectError(const LinkResult& result, const SendOptions& options)
{
    if (result.status == LinkStatus::interrupted) return "interrupted";
    if (result.status == LinkStatus::timedOut)
        return "cannot connect to " + boardName(options) + ": no answer within " +
               std::to_string(options.timeoutSeconds) + " seconds";
    if (result.error == EHOSTUNREACH && !options.haveVia)
        return "cannot connect to " + boardName(options) + ": unknown host or no route to it";
    return "cannot connect to " + boardName(options) + ": " + std::strerror(result.error);
}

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

LinkResult openLink(BoardLink& link, const SendOptions& options)
{
    if (options.haveVia) return startCommandLink(link, options.via);
    return connectTcpLink(link, options.host, options.port, options.timeoutSeconds * 1000, &stopRequested);
}

int sendToBoard(const SendOptions& options, const std::vector<OutgoingRecord>& records,
                const std::optional<std::string>& password, std::FILE* out, std::FILE* err)
{
    StopSignals signals;
    BoardLink link;
    if (LinkResult r = openLink(link, options); !r.ok()) {
        std::fprintf(err, "tarvo: %s\n", connectError(r, options).c_str());
        return sendIncomplete;
    }
    SessionSettings settings{options.call, password, options.timeoutSeconds * 1000, options.verbose ? out : nullptr,
                             &stopRequested,
                             [out](const OutgoingRecord& record, const RecordOutcome& outcome) {
                                 printRecordLine(out, record, outcomeText(record, outcome));
                             }};
    std::vector<RecordOutcome> outcomes;
    const SessionReport report = runBoardSession(link, records, settings, outcomes);
    const OutboxResult moved = commitDelivered(options.file, deliveredBytes(records, outcomes));
    const Tally tally = tallyOf(outcomes);
    printSummary(out, tally, moved, options);
    bool failed = false;
    if (const std::string error = sessionError(report, options); !error.empty()) {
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

}  // namespace

int runSendCommand(std::span<const char* const> args, std::FILE* out, std::FILE* err)
{
    const Parsed parsed = parseSendOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(err, "tarvo send: %s\n%s", parsed.error.c_str(), sendUsageText);
        return sendUsageOrRead;
    }
    const SendOptions& options = parsed.options;
    std::optional<std::string> password;
    if (const std::string error = readPassword(options, password); !error.empty()) {
        std::fprintf(err, "tarvo send: %s\n", error.c_str());
        return sendUsageOrRead;
    }
    std::string bytes;
    if (StoreResult r = readLockedMessageFile(options.file, bytes); !r.ok()) {
        std::fprintf(err, "tarvo send: cannot read %s: %s\n", printable(options.file).c_str(), std::strerror(r.error));
        return sendUsageOrRead;
    }
    const MessageFileView view = readMessageFile(std::string_view(bytes));
    const std::vector<OutgoingRecord> records = planOutgoing(view, bytes, checkMessageFile(view));
    if (options.dryRun) return runDryRun(options, records, out);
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
