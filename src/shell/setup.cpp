#include "shell/setup.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_entry.h"
#include "console/message_file.h"
#include "radiogram/record_lines.h"
#include "edges/message_store.h"
#include "radiogram/text_rules.h"
#include "traffic/station_memory.h"
#include "traffic/traffic_file.h"
#include "traffic/traffic_records.h"

namespace {

struct SetupPrompt {
    int row;
    std::string_view text;
    // Set by hand to suit text written from column 10: the call sign prompt has 22 characters, so
    // its answer starts at 32.
    int answerCol;
};

constexpr SetupPrompt callSignPrompt{4, "Enter your call sign: ", 32};
constexpr SetupPrompt numberPrompt{6, "Enter beginning message number: ", 43};
constexpr SetupPrompt fileNamePrompt{8, "Enter name of message file:  ", 39};
constexpr SetupPrompt arlPrompt{10, "Use ARL abbreviated messages (Y/N): ", 45};
constexpr SetupPrompt originPrompt{12, "Place of origin (city, state): ", 41};
constexpr SetupPrompt prompts[] = {callSignPrompt, numberPrompt, fileNamePrompt, arlPrompt, originPrompt};

constexpr int promptCol = 10;
constexpr int refusedNumberWidth = 20;
constexpr int refusedCallWidth = 80 - callSignPrompt.answerCol + 1;

// `kept` is what the line starts holding (the answer of the last run).
std::string askLine(Run& run, const SetupPrompt& prompt, std::string_view kept = {})
{
    moveCursor(run, prompt.row, prompt.answerCol, 1);
    return promptLine(run, keptEntryText(kept));
}

// Asks until the answer is a call sign, in capitals as NTS traffic is
// written; a refusal rings the bell and clears the answer, as for the
// message number. `kept`, the last run's answer, is offered the first time
// only.
std::string askCallSign(Run& run, std::string_view kept)
{
    for (;;) {
        const std::string typed = askLine(run, callSignPrompt, kept);
        kept = {};
        std::string call = typed;
        for (char& ch : call)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (runEnding(run)) return call;
        // What every preamble can carry as its station of origin.
        if (isCallSignText(call)) {
            // The row shows the call as it is kept.
            if (call != typed) {
                moveCursor(run, callSignPrompt.row, callSignPrompt.answerCol);
                writeText(run, call);
            }
            return call;
        }
        writeLine(run, "\a");
        moveCursor(run, callSignPrompt.row, callSignPrompt.answerCol);
        writeLine(run, std::string(refusedCallWidth, ' '));
    }
}

// Asks until the number lies in 1..999; a refusal rings the bell and
// clears the first 20 columns of the answer. `offered` starts the first
// line.
float askMessageNumber(Run& run, const std::string& offered)
{
    std::string kept = offered;
    for (;;) {
        moveCursor(run, numberPrompt.row, numberPrompt.answerCol, 1);
        float number = promptNumber(run, kept);
        if (runEnding(run) || (number >= 1 && number <= 999)) return number;
        kept.clear();
        writeLine(run, "\a");
        moveCursor(run, numberPrompt.row, numberPrompt.answerCol);
        writeLine(run, std::string(refusedNumberWidth, ' '));
    }
}

void openNamedMessageFile(Run& run, OperatorProfile& profile)
{
    openMessageFile(run, profile.messageFileName);
    profile.editorTitle = " " + profile.messageFileName + " ";
}

std::string thisYear(Run& run) { return std::string(traffic::yearOf(traffic::utcStamp(clockNow(run).tv_sec))); }

// One more than the highest number the station originated this year by
// the log; else the number the last run kept for this year; else 1 (a new
// year). A station with no history at all is offered nothing.
std::string offeredNumber(Run& run, const Workspace& ws, const traffic::KeptSetup& kept, std::string_view call)
{
    const std::string year = thisYear(run);
    traffic::LogView log;
    if (!ws.station.logPath.empty()) (void)traffic::loadLog(run.disk, ws.station.logPath, log);
    bool known = kept.nextNumber > 0;
    for (const traffic::Entry& entry : log.entries) {
        if (!traffic::isOriginated(entry) || !equalsIgnoringCase(entry.station, call)) continue;
        if (traffic::yearOf(entry.when) == year) return std::to_string(traffic::nextNumber(log.entries, call, year));
        known = true;
    }
    if (!known) return {};
    if (kept.year == year) return std::to_string(kept.nextNumber);
    return "1";
}

void keepAnswers(Run& run, const Workspace& ws)
{
    if (ws.station.keptPath.empty()) return;
    const OperatorProfile& profile = ws.profile;
    traffic::KeptSetup kept;
    kept.call = trimmed(profile.callSign);
    kept.file = profile.messageFileName;
    kept.arl = profile.arlPrefix.empty() ? "N" : "Y";
    kept.place = trimmed(profile.placeOfOrigin);
    kept.nextNumber = static_cast<int>(profile.messageNumber);
    kept.year = thisYear(run);
    // The answers are a convenience for the next run: nothing is lost
    // when they cannot be kept.
    (void)traffic::writeKeptSetup(run.disk, ws.station.keptPath, kept);
}

// Lines for the station's messages in the file that an earlier run saved
// but was cut off before it logged them.
void logMissedSaves(Run& run, const Workspace& ws)
{
    if (ws.station.logPath.empty() || runEnding(run)) return;
    std::string bytes;
    if (!readMessageStore(run.channel.store, bytes).ok()) return;
    const traffic::Station station{std::string(trimmed(ws.profile.callSign)), ws.station.ownNames};
    const std::string file = traffic::absolutePath(ws.profile.messageFileName);
    const std::string now = traffic::utcStamp(clockNow(run).tv_sec);
    (void)traffic::updateLog(run.disk, ws.station.logPath, [&](const std::vector<traffic::Entry>& logged) {
        return traffic::missingOriginated(bytes, logged, station, file, now);
    });
}

traffic::KeptSetup readKept(Run& run, const Workspace& ws)
{
    traffic::KeptSetup kept;
    if (!ws.station.keptPath.empty()) (void)traffic::readKeptSetup(run.disk, ws.station.keptPath, kept);
    if (kept.call.empty()) kept.call = ws.station.settingsCall;
    return kept;
}

}  // namespace

void runOperatorSetup(Run& run, Workspace& ws)
{
    OperatorProfile& profile = ws.profile;
    const traffic::KeptSetup kept = readKept(run, ws);
    clearScreen(run);
    for (const SetupPrompt& prompt : prompts) {
        moveCursor(run, prompt.row, promptCol);
        writeLine(run, prompt.text);
    }
    const std::string call = askCallSign(run, kept.call);
    profile.callSign = call + " ";
    profile.messageNumber = askMessageNumber(run, offeredNumber(run, ws, kept, call));
    profile.messageFileName = askLine(run, fileNamePrompt, kept.file);
    const std::string arl = askLine(run, arlPrompt, kept.arl);
    profile.arlPrefix = arl == "Y" || arl == "y" ? "ARL" : "";
    profile.placeOfOrigin = askLine(run, originPrompt, kept.place) + " ";
    openNamedMessageFile(run, profile);
    if (runEnding(run)) return;
    keepAnswers(run, ws);
    logMissedSaves(run, ws);
}

void runRelaySetup(Run& run, Workspace& ws)
{
    clearScreen(run);
    moveCursor(run, fileNamePrompt.row, promptCol);
    writeLine(run, fileNamePrompt.text);
    ws.profile.messageFileName = askLine(run, fileNamePrompt);
    openNamedMessageFile(run, ws.profile);
}
