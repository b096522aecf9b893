#include "output/display.h"

#include "console/console.h"
#include "console/message_file.h"
#include "model/message_record.h"
#include "output/preamble.h"

namespace {

constexpr std::string_view savePrompt = "(S)ave to disk file  (M)ain menu ";

void saveRecord(Workspace& ws, const MessageRecord& record)
{
    for (const std::string& line : record.lines) writeFileLine(line);
    flushMessageFile();
    ws.profile.messageNumber += 1;
}

}  // namespace

void displayMessage(Workspace& ws)
{
    clearScreen();
    const MessageRecord record = buildMessageRecord(ws, buildPreamble(ws));
    for (const std::string& line : previewLines(record)) writeLine(line);
    moveCursor(23, 20);
    writeLine(savePrompt);

    for (;;) {
        const std::string key = readKey();
        if (key != "S" && key != "s") return;
        const auto fault = findRecordFault(record);
        if (!fault) {
            saveRecord(ws, record);
            return;
        }
        // Saving would hand the board commands: say what to fix and wait.
        beep();
        moveCursor(24, 20);
        writeText(*fault);
    }
}
