// The program's entry point: the terminal, the start-up screens, the setup
// and the main menu, which ends the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <unistd.h>

#include "arl/arl_command.h"
#include "board/settings.h"
#include "check/check_command.h"
#include "console/console.h"
#include "console/fatal.h"
#include "console/message_file.h"
#include "console/run.h"
#include "deliver/deliver_screen.h"
#include "delivery/inbox_message.h"
#include "delivery/relay_fill.h"
#include "logbook/log_command.h"
#include "edges/terminal.h"
#include "base/exit_status.h"
#include "base/text.h"
#include "base/usage_error.h"
#include "output/unsaved_work.h"
#include "pickup/pickup_command.h"
#include "printout/form_command.h"
#include "send/send_command.h"
#include "shell/menu.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "traffic/station_memory.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_records.h"
#include "workspace/workspace.h"

namespace {

constexpr const char* usageText =
    "Usage: tarvo [--help | --version]\n"
    "       tarvo check FILE...\n"
    "       tarvo list FILE\n"
    "       tarvo form FILE N [-o PATH]\n"
    "       tarvo send FILE (--bbs HOST[:PORT] | --via COMMAND | --agw HOST:PORT\n"
    "                        --bbs-call CALL [--digi CALL,...]) --call CALL\n"
    "       tarvo pickup INBOX (--bbs HOST[:PORT] | --via COMMAND | --agw HOST:PORT\n"
    "                        --bbs-call CALL [--digi CALL,...]) --call CALL --zip LIST\n"
    "       tarvo relay [--from INBOX N]\n"
    "       tarvo deliver INBOX\n"
    "       tarvo arl [NUMBER | WORDS...]\n"
    "       tarvo log [--since DATE] [--until DATE] [--number N] [--station CALL]\n"
    "                 [--kind KIND] [--tsv]\n"
    "       tarvo report [--month YYYY-MM] [--verbose]\n"
    "\n"
    "Prepares NTS radiograms and appends them to a message file, an upload\n"
    "script for a packet-radio bulletin board. Run it in a terminal of at\n"
    "least 80x24: it asks for the operator's settings on the screen.\n"
    "\n"
    "  check FILE...  read message files as the board and the NTS will and\n"
    "                 print each problem as FILE:LINE: error|warning: text;\n"
    "                 exit status 0 without errors, 1 with, 2 when a file\n"
    "                 cannot be read\n"
    "  list FILE      one line per message: number, precedence, handling,\n"
    "                 zip, state, city, check, text groups, whether it has\n"
    "                 an error; then the log-off lines\n"
    "  form FILE N    message N of FILE (as list numbers them) as the\n"
    "                 radiogram form, an HTML page to print on one sheet;\n"
    "                 -o PATH writes it to PATH\n"
    "  send FILE      deliver the messages to the board, one line each with\n"
    "                 the board's answer; the delivered ones move to\n"
    "                 FILE.sent, the rest stay in FILE. Also:\n"
    "                 --password-file PATH (or TARVO_BBS_PASSWORD),\n"
    "                 --timeout SECONDS (120), --verbose, --dry-run;\n"
    "                 exit status 0 when all were delivered, 1 when not\n"
    "  pickup INBOX   take the traffic for the zips of --zip LIST (45000,452*)\n"
    "                 off the board into INBOX, each message once; the same\n"
    "                 options as send, and --keep to leave it on the board\n"
    "  relay          the full-screen program for traffic received on a net:\n"
    "                 each message keeps the preamble it came with, entered\n"
    "                 field by field; the setup asks only for the file name;\n"
    "                 --from INBOX N opens it with message N of INBOX (as\n"
    "                 list numbers them) filled in\n"
    "  deliver INBOX  the full-screen delivery of picked-up traffic: each\n"
    "                 message's state and what is due, its delivery copy,\n"
    "                 marking it delivered or undeliverable, and the\n"
    "                 service reply to the station of origin\n"
    "  arl            the ARL numbered radiogram texts; with a number (FIFTY,\n"
    "                 50) its text and fill-ins, with words the texts that\n"
    "                 hold them; exit status 1 when none matches\n"
    "  log            the station's traffic log: every message originated,\n"
    "                 relayed in, sent and received, as columns\n"
    "  report         the station activity counts of a month from the log\n";

// A wrong command line: what was wrong and where to look, on standard error.
int reportUsageError(std::string_view problem)
{
    std::fputs(usageErrorText(problem).c_str(), stderr);
    return exitCode(ExitStatus::usage);
}

// The screens of a run, in order; each returns at once when the end is
// decided, which the main menu's exit or any failure, break or loss of the
// input does.
void runScreens(Run& run, Workspace& ws)
{
    showTitleScreen(run);
    if (ws.relay.active) {
        // The clock makes no preamble here: no date and time warning.
        runRelaySetup(run, ws);
    } else if (confirmDateTime(run)) {
        runOperatorSetup(run, ws);
    } else {
        endRun(run, ExitStatus::success);  // unless the end was decided already
    }
    runMainMenu(run, ws);
}

// The delivery mode; its relay key goes on in relay mode with the message.
void deliverInbox(Run& run, Workspace& ws, const std::string& inboxPath)
{
    ws.profile.callSign = ws.station.settingsCall.empty() ? std::string() : ws.station.settingsCall + " ";
    const std::size_t relayPosition = runDeliveryMode(run, ws, inboxPath);
    if (runEnding(run) || relayPosition == 0) {
        endRun(run, ExitStatus::success);
        return;
    }
    std::string bytes;
    (void)traffic::readWholeFile(run.disk, inboxPath, bytes);
    for (const delivery::InboxMessage& message : delivery::readInbox(bytes))
        if (message.position == relayPosition) (void)delivery::fillRelay(message, ws);
    ws.relay.active = true;
    ws.answers.clear();
    if (messageFileOpen(run)) closeMessageFile(run);
    runRelaySetup(run, ws);
    runMainMenu(run, ws);
}

// The station's log and kept answers, and the settings file's call and
// names. A settings file that cannot be read leaves the defaults: the
// editor needs none of it to prepare a message.
StationFiles findStationFiles(const FileEdge& disk)
{
    ParsedSettings settings;
    if (!loadSettings(disk, settings).ok()) settings = ParsedSettings{};
    StationFiles files;
    files.logPath = traffic::logPathFor(settingPath(settings, "log"));
    files.keptPath = traffic::keptSetupPath();
    files.settingsCall = settingValue(settings, "call");
    files.ownNames = traffic::namesOf(settingValue(settings, "own-names"));
    return files;
}

// `relay --from INBOX N`: message N of the inbox filled into the relay
// forms. -1 to go on; otherwise the exit code of a wrong command line or
// an inbox that cannot be read.
int prepareRelay(const FileEdge& disk, std::span<const char* const> operands, Workspace& ws)
{
    if (operands.empty()) return -1;
    if (std::strcmp(operands[0], "--from") != 0) return reportUsageError(unknownArgumentProblem(operands[0]));
    if (operands.size() < 3) return reportUsageError(missingArgumentProblem("--from"));
    if (operands.size() > 3) return reportUsageError(unknownArgumentProblem(operands[3]));
    const std::string inboxPath = operands[1];
    const std::string position = operands[2];
    std::string bytes;
    if (const Result r = traffic::readWholeFile(disk, inboxPath, bytes); !r.ok()) {
        std::fprintf(stderr, "tarvo: %s\n", r.describe().c_str());
        return exitCode(ExitStatus::failure);
    }
    for (const delivery::InboxMessage& message : delivery::readInbox(bytes)) {
        if (std::to_string(message.position) != position) continue;
        const std::string problem = delivery::fillRelay(message, ws);
        if (problem.empty()) return -1;
        std::fprintf(stderr, "tarvo: message %s of %s: %s\n", printable(position).c_str(),
                     printable(inboxPath).c_str(), problem.c_str());
        return exitCode(ExitStatus::failure);
    }
    return reportUsageError("no radiogram " + printable(position) + " in " + printable(inboxPath) +
                            " (tarvo list numbers them)");
}

// The full-screen program, in the normal mode or relaying received traffic.
[[noreturn]] void runFullScreen(const FileEdge& disk, Workspace ws, const std::string& deliverFrom = {})
{
    TerminalStart terminal = startTerminal(STDIN_FILENO, STDOUT_FILENO);
    if (!terminal.started) {
        std::fprintf(stderr, "tarvo: %s\n", terminalStartProblem(terminal).c_str());
        std::exit(exitCode(ExitStatus::failure));
    }
    Run run;
    run.disk = disk;
    run.io = std::move(terminal.io);
    ws.station = findStationFiles(disk);
    // What an abrupt end writes to the recovery file.
    run.unsavedWork = [&run, &ws]() -> std::string {
        if (!hasUnsavedWork(ws)) return {};
        return unsavedRecordBytes(run, ws);
    };
    if (deliverFrom.empty()) runScreens(run, ws);
    else deliverInbox(run, ws, deliverFrom);
    endProgram(run, ExitStatus::success);
}

}  // namespace

int main(int argc, char** argv)
{
    const FileEdge disk = systemFiles();
    if (argc > 1) {
        const std::span<const char* const> operands(argv + 2, static_cast<std::size_t>(argc - 2));
        if (std::strcmp(argv[1], "check") == 0) return exitCode(runCheckCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "list") == 0) return exitCode(runListCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "form") == 0) return exitCode(runFormCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "send") == 0) return exitCode(runSendCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "pickup") == 0) return exitCode(runPickupCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "arl") == 0) return exitCode(runArlCommand(operands, stdout, stderr));
        if (std::strcmp(argv[1], "log") == 0) return exitCode(runLogCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "report") == 0) return exitCode(runReportCommand(operands, disk, stdout, stderr));
        if (std::strcmp(argv[1], "relay") == 0) {
            Workspace ws = makeWorkspace();
            ws.relay.active = true;
            if (const int status = prepareRelay(disk, operands, ws); status >= 0) return status;
            runFullScreen(disk, std::move(ws));
        }
        if (std::strcmp(argv[1], "deliver") == 0) {
            if (operands.empty()) return reportUsageError("deliver needs the inbox to work");
            if (operands.size() > 1) return reportUsageError(unknownArgumentProblem(operands[1]));
            runFullScreen(disk, makeWorkspace(), operands[0]);
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("tarvo %s\n", TARVO_VERSION);
            return exitCode(ExitStatus::success);
        }
        if (std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usageText, stdout);
            return exitCode(ExitStatus::success);
        }
        return reportUsageError(unknownArgumentProblem(argv[1]));
    }
    runFullScreen(disk, makeWorkspace());
}
