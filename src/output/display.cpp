#include "output/display.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/message_file.h"
#include "output/save_log.h"
#include "radiogram/message_record.h"
#include "output/shown_message.h"
#include "output/unsaved_work.h"

namespace {

constexpr std::string_view savePrompt = "(S)ave to disk file  (M)ain menu ";

// Row 24 from column 20: what is wrong with the message, over whatever
// stood there.
void showOnFaultRow(Run& run, const std::string& text)
{
    moveCursor(run, 24, 20);
    writeText(run, text + std::string(faultRowWidth - std::min(text.size(), faultRowWidth), ' '));
}

// The record is on disk before its log line is written, and the line
// before the menu comes back; a log that cannot be written is said so.
void saveRecord(Run& run, Workspace& ws, const MessageRecord& record)
{
    for (const std::string& line : record.lines) writeFileLine(run, line);
    flushMessageFile(run);
    // A save that failed ends the run: it has no line.
    const std::string logProblem = runEnding(run) ? std::string() : logSave(run, ws, record);
    markWorkSaved(ws);
    ws.profile.messageNumber += 1;
    keepNextNumber(run, ws);
    // Every relayed message comes with a preamble of its own.
    if (ws.relay.active) clearRelayEntries(ws.relay);
    if (logProblem.empty() || runEnding(run)) return;
    beep(run);
    showOnFaultRow(run, logProblem.substr(0, faultRowWidth));
    (void)readKey(run);
}

// Relay mode: the text's count against the received check, above the prompt.
void showCheckComparison(Run& run, const std::string& comparison)
{
    if (comparison.empty()) return;
    moveCursor(run, 22, comparison.size() <= faultRowWidth ? 20 : 81 - static_cast<int>(comparison.size()));
    writeText(run, comparison);
}

}  // namespace

void displayMessage(Run& run, Workspace& ws)
{
    clearScreen(run);
    const ShownMessage shown = buildShownMessage(run, ws);
    const MessageRecord& record = shown.record;
    for (const std::string& line : shown.preview) writeLine(run, line);
    showCheckComparison(run, shown.checkComparison);
    moveCursor(run, 23, 20);
    writeLine(run, savePrompt);
    // What the check of the file would warn about; the message is saved all the same.
    // A number the station used already this year comes first, then an ARL
    // put in against the operator's habit.
    std::vector<std::string> found = findRecordWarnings(record);
    if (shown.arlNote) found.insert(found.begin(), *shown.arlNote);
    if (const auto reused = reusedNumberWarning(run, ws, record)) found.insert(found.begin(), *reused);
    if (const std::string row = warningRow(found); !row.empty()) {
        moveCursor(run, 24, 20);
        writeText(run, row);
    }

    for (;;) {
        const std::string key = readKey(run);
        if (runEnding(run) || (key != "S" && key != "s")) return;
        const auto fault = findRecordFault(record);
        if (!fault) {
            saveRecord(run, ws, record);
            return;
        }
        // Saving would hand the board commands or a message the sender
        // holds back: say what to fix and wait.
        beep(run);
        showOnFaultRow(run, *fault);
    }
}
